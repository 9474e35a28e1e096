#pragma once
// The rich-text label: a text with a named font asset ("Arial@en"), the
// font's material shared by every label using it or an instance material
// of its own, and links: <link="id">visible text</link> (besides <b>, <i>,
// <size=N> and <color=...>). Rich text is always on.
//
// Materials: the shared material is the font's until set otherwise;
// fontMaterial() makes (once) and returns an instance copy of it, and
// setting either replaces what the label draws with. A new font brings its
// own material back as the shared one and drops the instance.
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/font_texture_listener.h"
#include "engine/ui/text/text_generation_settings.h"
#include "engine/ui/text/text_generator.h"

namespace engine {

class Camera;
class Font;
class Material;

class RichTextLabel : public Graphic {
  APPCRADLE_OBJECT(RichTextLabel, Graphic)

 public:
  RichTextLabel();
  ~RichTextLabel() override;

  const std::string& text() const { return text_; }
  void SetText(std::string_view value);
  // The font asset set on the label (null: the default font is drawn).
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font);
  std::shared_ptr<const Font> activeFont() const;

  int fontSize() const { return fontSize_; }
  void SetFontSize(int value);
  TextAlign alignment() const { return alignment_; }
  void SetAlignment(TextAlign value);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float value);
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode value);
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode value);

  const std::shared_ptr<Material>& fontSharedMaterial() const { return sharedMaterial_; }
  void SetFontSharedMaterial(std::shared_ptr<Material> material);
  // The label's own material: made from the shared one on first use.
  std::shared_ptr<Material> fontMaterial();
  void SetFontMaterial(std::shared_ptr<Material> material);
  // What the label draws with: its instance material, else the shared one.
  Material* materialInUse() const;

  // Links of the current text (laid out if needed), in text order.
  const std::vector<TextLinkInfo>& linkInfo();
  int linkCount() { return static_cast<int>(linkInfo().size()); }
  // The index of the link under a screen point seen through `camera` (null
  // for an overlay canvas), or -1.
  int FindIntersectingLink(Vector3 screenPosition, const Camera* camera);

  float pixelsPerUnit() const;
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  TextGenerator& cachedTextGenerator() { return generator_; }
  TextureBase* mainTexture() const override;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  void OnPopulateMesh(MeshBuilder& builder) override;

 private:
  void Changed();
  void WatchFont();
  const TextLayout& Layout();

  std::string text_;
  std::shared_ptr<Font> font_;
  std::shared_ptr<Material> sharedMaterial_;
  std::shared_ptr<Material> instanceMaterial_;
  int fontSize_ = 36;
  TextAlign alignment_ = TextAlign::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Overflow;

  TextGenerator generator_;
  FontTextureListener fontListener_;
  mutable std::shared_ptr<FontGlyphs> glyphs_;
  mutable const Font* glyphsFont_ = nullptr;
};

}  // namespace engine
