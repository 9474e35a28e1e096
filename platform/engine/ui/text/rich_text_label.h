#pragma once
// The rich-text label (see TextGraphic for what every text has): a named
// font asset ("Arial@en"), the font's material shared by every label using
// it or an instance material of its own, and links:
// <link="id">visible text</link> besides <b>, <i>, <size=N> and
// <color=...>. Rich text is always on.
//
// Materials: the shared material is the font's until set otherwise;
// fontMaterial() makes (once) and returns an instance copy of it, and
// setting either replaces what the label draws with. A new font brings its
// own material back as the shared one and drops the instance.
#include <memory>
#include <vector>

#include "engine/ui/text/text_graphic.h"

namespace engine {

class Camera;
class Material;

class RichTextLabel : public TextGraphic {
  APPCRADLE_OBJECT(RichTextLabel, TextGraphic)

 public:
  RichTextLabel() : TextGraphic(36, VerticalWrapMode::Overflow) {}

  const std::shared_ptr<Material>& fontSharedMaterial() const { return sharedMaterial_; }
  void SetFontSharedMaterial(std::shared_ptr<Material> material);
  // The label's own material: made from the shared one on first use.
  std::shared_ptr<Material> fontMaterial();
  void SetFontMaterial(std::shared_ptr<Material> material);
  // What the label draws with: its instance material, else the shared one.
  Material* materialInUse() const;

  // Links of the current text (laid out if needed), in text order.
  const std::vector<TextLinkInfo>& linkInfo() { return LayoutForRect().links; }
  int linkCount() { return static_cast<int>(linkInfo().size()); }
  // The index of the link under a screen point seen through `camera` (null
  // for an overlay canvas), or -1.
  int FindIntersectingLink(Vector3 screenPosition, const Camera* camera);

 protected:
  void AddSettings(TextSettings& settings) const override;
  void OnFontChanged() override;

 private:
  std::shared_ptr<Material> sharedMaterial_;
  std::shared_ptr<Material> instanceMaterial_;
};

}  // namespace engine
