#pragma once
// The plain UI text: a string laid out in the object's UiRect with a font
// (DejaVu Sans when none is set) and drawn from the font's atlas. Setters
// mark the graphic dirty only when the value changes; the mesh is built in
// the canvas update from the cached layout, which is laid out again only
// when the text or its settings changed (or the font texture was rebuilt).
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/font_texture_listener.h"
#include "engine/ui/text/text_generation_settings.h"
#include "engine/ui/text/text_generator.h"

namespace engine {

class Font;

class Text : public Graphic {
  APPCRADLE_OBJECT(Text, Graphic)

 public:
  Text();
  ~Text() override;

  const std::string& text() const { return text_; }
  void SetText(std::string_view value);
  // The font set on the text (null: the default font is used).
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font);
  // What the text is laid out with: font() or the default font.
  std::shared_ptr<const Font> activeFont() const;

  int fontSize() const { return fontSize_; }
  void SetFontSize(int value);
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle value);
  TextAlign alignment() const { return alignment_; }
  void SetAlignment(TextAlign value);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float value);
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool value);
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode value);
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode value);
  bool resizeTextForBestFit() const { return bestFit_; }
  void SetResizeTextForBestFit(bool value);
  int resizeTextMinSize() const { return bestFitMin_; }
  void SetResizeTextMinSize(int value);
  int resizeTextMaxSize() const { return bestFitMax_; }
  void SetResizeTextMaxSize(int value);

  // Layout pixels per local unit: the canvas's scale factor (1 without one).
  float pixelsPerUnit() const;
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  static Vector2 GetTextAnchorPivot(TextAlign alignment) { return TextAnchorPivot(alignment); }
  // The layout the mesh is built from.
  TextGenerator& cachedTextGenerator() { return generator_; }
  // The layout preferred sizes are measured with (unbounded rectangle).
  TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }
  // In local units.
  float preferredWidth();
  float preferredHeight();

  TextureBase* mainTexture() const override;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  void OnPopulateMesh(MeshBuilder& builder) override;
  // A derived mesh builder that lays out with its own settings holds this
  // while it builds, so the atlas growing under it does not dirty it again.
  FontTextureListener& fontTextureListener() { return fontListener_; }
  // The font's glyphs (null when the font has no usable face).
  const std::shared_ptr<FontGlyphs>& glyphs() const;

 private:
  void Changed();
  void WatchFont();

  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAlign alignment_ = TextAlign::UpperLeft;
  float lineSpacing_ = 1;
  bool richText_ = true;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int bestFitMin_ = 10;
  int bestFitMax_ = 40;

  TextGenerator generator_;
  TextGenerator layoutGenerator_;
  FontTextureListener fontListener_;
  mutable std::shared_ptr<FontGlyphs> glyphs_;
  mutable const Font* glyphsFont_ = nullptr;
};

// Adds the layout's quads to `builder`, positions scaled by `unitsPerPixel`.
void AddLayoutQuads(const TextLayout& layout, float unitsPerPixel, MeshBuilder& builder);

}  // namespace engine
