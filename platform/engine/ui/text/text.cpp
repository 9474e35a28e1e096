#include "engine/ui/text/text.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui_rect.h"

namespace engine {

Text::Text() = default;
Text::~Text() = default;

void AddLayoutQuads(const TextLayout& layout, float unitsPerPixel, MeshBuilder& builder) {
  std::array<MeshVertex, 4> quad;
  for (int i = 0; i < layout.vertexCount(); i += 4) {
    for (int k = 0; k < 4; ++k) {
      quad[static_cast<size_t>(k)] = layout.vertex(i + k);
      quad[static_cast<size_t>(k)].position = quad[static_cast<size_t>(k)].position * unitsPerPixel;
    }
    builder.AddQuad(quad);
  }
}

void Text::Changed() {
  SetVerticesDirty();
  SetLayoutDirty();
}

#define APPCRADLE_TEXT_SETTER(Name, member)   \
  void Text::Set##Name(decltype(member) v) {  \
    if (member == v) return;                  \
    member = v;                               \
    Changed();                                \
  }
APPCRADLE_TEXT_SETTER(FontSize, fontSize_)
APPCRADLE_TEXT_SETTER(FontStyle, fontStyle_)
APPCRADLE_TEXT_SETTER(Alignment, alignment_)
APPCRADLE_TEXT_SETTER(LineSpacing, lineSpacing_)
APPCRADLE_TEXT_SETTER(SupportRichText, richText_)
APPCRADLE_TEXT_SETTER(HorizontalOverflow, horizontalOverflow_)
APPCRADLE_TEXT_SETTER(VerticalOverflow, verticalOverflow_)
APPCRADLE_TEXT_SETTER(ResizeTextForBestFit, bestFit_)
APPCRADLE_TEXT_SETTER(ResizeTextMinSize, bestFitMin_)
APPCRADLE_TEXT_SETTER(ResizeTextMaxSize, bestFitMax_)
#undef APPCRADLE_TEXT_SETTER

void Text::SetText(std::string_view value) {
  if (text_ == value) return;
  text_.assign(value);
  Changed();
}

void Text::SetFont(std::shared_ptr<Font> font) {
  if (font == font_) return;
  font_ = std::move(font);
  if (isActiveAndEnabled()) WatchFont();
  SetAllDirty();
}

std::shared_ptr<const Font> Text::activeFont() const {
  if (font_ && !font_->IsDestroyed()) return font_;
  return DefaultFonts::Sans();
}

const std::shared_ptr<FontGlyphs>& Text::glyphs() const {
  auto font = activeFont();
  if (font.get() != glyphsFont_) {
    glyphsFont_ = font.get();
    glyphs_ = font ? FontGlyphs::For(font, nullptr) : nullptr;
  }
  return glyphs_;
}

TextureBase* Text::mainTexture() const {
  const auto& g = glyphs();
  return g ? &g->atlas().texture() : nullptr;
}

// The cached layouts hold texture coordinates of the old atlas size.
void Text::WatchFont() {
  fontListener_.Watch(glyphs(), [self = Ref<Text>(this)] {
    if (Text* t = self.Get()) {
      t->generator_.Invalidate();
      t->SetVerticesDirty();
    }
  });
}

void Text::OnEnable() {
  WatchFont();
  Graphic::OnEnable();
}

void Text::OnDisable() {
  fontListener_.Stop();
  Graphic::OnDisable();
}

float Text::pixelsPerUnit() const {
  Canvas* canvas = sceneObject() ? sceneObject()->GetComponentInParent<Canvas>() : nullptr;
  if (canvas) canvas = canvas->rootCanvas();
  const float f = canvas ? canvas->scaleFactor() : 1.f;
  return f > 0 && std::isfinite(f) ? f : 1.f;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = activeFont();
  s.fontSize = fontSize_;
  s.fontStyle = fontStyle_;
  s.color = color;
  s.generationExtents = extents;
  if (UiRect* r = uiRect()) s.pivot = r->pivot();
  s.textAnchor = alignment_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.horizontalOverflow = horizontalOverflow_;
  s.verticalOverflow = verticalOverflow_;
  s.resizeTextForBestFit = bestFit_;
  s.resizeTextMinSize = bestFitMin_;
  s.resizeTextMaxSize = bestFitMax_;
  s.scaleFactor = pixelsPerUnit();
  return s;
}

float Text::preferredWidth() {
  TextGenerationSettings s = GetGenerationSettings({0, 0});
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  return layoutGenerator_.GetPreferredWidth(text_, s) / pixelsPerUnit();
}

float Text::preferredHeight() {
  UiRect* r = uiRect();
  TextGenerationSettings s = GetGenerationSettings({r ? r->rect().width : 0, 0});
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  return layoutGenerator_.GetPreferredHeight(text_, s) / pixelsPerUnit();
}

void Text::OnPopulateMesh(MeshBuilder& builder) {
  if (!activeFont()) return;
  FontTextureListener::Mute mute(fontListener_);
  UiRect* r = uiRect();
  const Vector2 extents = r ? Vector2{r->rect().width, r->rect().height} : Vector2{};
  generator_.Populate(text_, GetGenerationSettings(extents));
  AddLayoutQuads(generator_.layout(), 1.f / pixelsPerUnit(), builder);
}

}  // namespace engine
