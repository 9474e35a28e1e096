#pragma once
// What Text and RichTextLabel share: a string laid out in the object's
// UiRect with a font (DejaVu Sans when none is set), drawn from the font's
// atlas. Setters mark the graphic dirty only when the value changes; the
// mesh is built in the canvas update from the cached layout, which is laid
// out again only when the text or its settings changed, or when the font
// texture was rebuilt (the atlas grew: texture coordinates changed).
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/font_texture_listener.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/ui/text/text_settings.h"

namespace engine {

class Font;

class TextGraphic : public Graphic {
  APPCRADLE_OBJECT(TextGraphic, Graphic)

 public:
  ~TextGraphic() override;

  const std::string& text() const { return text_; }
  // Virtual: a text that stores what it is given in another form (emoji as
  // tokens, say) converts here, for scripts and templates too.
  virtual void SetText(std::string_view value);
  // The font set on the text (null: the default font is used).
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font);
  // What the text is laid out with: font() or the default font.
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

  // Layout pixels per local unit: the canvas's scale factor (1 without one).
  float pixelsPerUnit() const;
  TextSettings GetGenerationSettings(Vector2 extents) const;
  static Vector2 GetTextAnchorPivot(TextAlign alignment) { return TextAnchorPivot(alignment); }
  // The layout the mesh is built from.
  TextLayouter& layouter() { return generator_; }

  TextureBase* mainTexture() const override;

  void OnEnable() override;
  void OnDisable() override;
  // Texts are rasterised at the scale factor: another factor, other glyphs.
  void OnCanvasScaleChanged() override { MarkMeshDirty(); }

 protected:
  TextGraphic(int fontSize, VerticalWrapMode verticalOverflow);
  void Changed();
  // The settings only a derived type has.
  virtual void AddSettings(TextSettings& /*settings*/) const {}
  virtual void OnFontChanged() {}
  // The cached layout for the rect as it is now.
  const TextLayout& LayoutForRect();
  void BuildMesh(MeshBuilder& builder) override;
  // A derived mesh builder that lays out with its own settings holds a
  // mute of this while it builds, so the atlas growing under it does not
  // dirty it again.
  FontTextureListener& fontTextureListener() { return fontListener_; }
  // The font's glyphs (null when the font has no usable face).
  const std::shared_ptr<FontGlyphs>& glyphs() const;

 private:
  void WatchFont();

  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_;
  TextAlign alignment_ = TextAlign::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_;

  TextLayouter generator_;
  FontTextureListener fontListener_;
  mutable std::shared_ptr<FontGlyphs> glyphs_;
  mutable const Font* glyphsFont_ = nullptr;
};

// Adds the layout's quads to `builder`, positions scaled by `unitsPerPixel`
// and then moved by `offset` (local units).
void AddLayoutQuads(const TextLayout& layout, float unitsPerPixel, MeshBuilder& builder, Vector2 offset = {});

}  // namespace engine
