/*
 * Holds what the text components share: setters that mark the graphic dirty, the choice of font,
 * and the way from text to mesh. BuildMesh() gathers the settings for the rectangle, has the
 * generator lay the text out in canvas pixels, and scales the quads back to local units. While
 * enabled, the text listens to its font's atlas; a rebuild drops the cached layout, whose texture
 * coordinates no longer hold, and marks the mesh for building.
 */
#include "engine/ui/text/text_graphic.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui_rect.h"

namespace engine {

void AddLayoutQuads(const TextLayout& layout, float unitsPerPixel, MeshBuilder& builder, Vector2 offset) {
  const TextQuad* quads = layout.quads.data();
  builder.AddQuads(layout.quads.size(), [&](size_t i, const auto& add) {
    const TextQuad& q = quads[i];
    const float l = q.left * unitsPerPixel + offset.x, r = q.right * unitsPerPixel + offset.x;
    const float t = q.top * unitsPerPixel + offset.y, b = q.bottom * unitsPerPixel + offset.y;
    // v1 belongs to the glyph's upper edge, so the top corners take it.
    add({l, t, 0}, q.color, {q.u0, q.v1});
    add({r, t, 0}, q.color, {q.u1, q.v1});
    add({r, b, 0}, q.color, {q.u1, q.v0});
    add({l, b, 0}, q.color, {q.u0, q.v0});
  });
}

TextGraphic::TextGraphic(int fontSize, VerticalWrapMode verticalOverflow)
    : fontSize_(fontSize), verticalOverflow_(verticalOverflow) {}
TextGraphic::~TextGraphic() = default;

void TextGraphic::Changed() {
  MarkMeshDirty();
  MarkLayoutDirty();
}

void TextGraphic::SetText(std::string_view value) {
  if (text_ == value) return;
  text_.assign(value);
  Changed();
}

void TextGraphic::SetFontSize(int value) { SetMeshSetting(fontSize_, value, kChangesLayout); }
void TextGraphic::SetAlignment(TextAlign value) { SetMeshSetting(alignment_, value, kChangesLayout); }
void TextGraphic::SetLineSpacing(float value) { SetMeshSetting(lineSpacing_, value, kChangesLayout); }
void TextGraphic::SetHorizontalOverflow(HorizontalWrapMode value) {
  SetMeshSetting(horizontalOverflow_, value, kChangesLayout);
}
void TextGraphic::SetVerticalOverflow(VerticalWrapMode value) {
  SetMeshSetting(verticalOverflow_, value, kChangesLayout);
}

void TextGraphic::SetFont(std::shared_ptr<Font> font) {
  if (font == font_) return;
  font_ = std::move(font);
  OnFontChanged();
  // Done after font_ is set, as glyphs() resolves the font to watch. A disabled text starts
  // watching in OnEnable().
  if (isActiveAndEnabled()) WatchFont();
  MarkAllDirty();
}

std::shared_ptr<const Font> TextGraphic::activeFont() const {
  // A destroyed font counts as none.
  if (font_ && !font_->IsDestroyed()) return font_;
  return DefaultFonts::Sans();
}

const std::shared_ptr<FontGlyphs>& TextGraphic::glyphs() const {
  auto font = activeFont();
  // Looked up only when the font changes; a failed lookup is kept as null.
  if (font.get() != glyphsFont_) {
    glyphsFont_ = font.get();
    glyphs_ = font ? FontGlyphs::For(font, nullptr) : nullptr;
  }
  return glyphs_;
}

TextureBase* TextGraphic::mainTexture() const {
  const auto& g = glyphs();
  return g ? &g->atlas().texture() : nullptr;
}

void TextGraphic::WatchFont() {
  fontListener_.Watch(glyphs(), [self = Ref<TextGraphic>(this)] {
    if (TextGraphic* t = self.Get()) {
      // Text and settings are unchanged, so without this Populate() would hand back the old
      // layout.
      t->generator_.Invalidate();
      t->MarkMeshDirty();
    }
  });
}

void TextGraphic::OnEnable() {
  // Hidden, it heard nothing of the atlas: its layout may point at glyphs
  // that moved.
  generator_.Invalidate();
  WatchFont();
  Graphic::OnEnable();
}

void TextGraphic::OnDisable() {
  fontListener_.Stop();
  Graphic::OnDisable();
}

float TextGraphic::pixelsPerUnit() const {
  Canvas* canvas = sceneObject() ? sceneObject()->GetComponentInParent<Canvas>() : nullptr;
  // A nested canvas takes its factor from the root.
  if (canvas) canvas = canvas->rootCanvas();
  const float f = canvas ? canvas->scaleFactor() : 1.f;
  return f > 0 && std::isfinite(f) ? f : 1.f;
}

TextSettings TextGraphic::GetGenerationSettings(Vector2 extents) const {
  TextSettings s;
  s.font = activeFont();
  s.fontSize = fontSize_;
  s.color = color();
  s.generationExtents = extents;
  if (UiRect* r = uiRect()) s.pivot = r->pivot();
  s.textAnchor = alignment_;
  s.lineSpacing = lineSpacing_;
  s.horizontalOverflow = horizontalOverflow_;
  s.verticalOverflow = verticalOverflow_;
  s.scaleFactor = pixelsPerUnit();
  // Last, so a derived type's values win over those above.
  AddSettings(s);
  return s;
}

const TextLayout& TextGraphic::LayoutForRect() {
  // Laying out can add glyphs and so grow the atlas; unmuted, that would dirty the mesh while it
  // is being built.
  FontTextureListener::Mute mute(fontListener_);
  UiRect* r = uiRect();
  const Vector2 extents = r ? Vector2{r->rect().width, r->rect().height} : Vector2{};
  generator_.Populate(text_, GetGenerationSettings(extents));
  return generator_.layout();
}

void TextGraphic::BuildMesh(MeshBuilder& builder) {
  if (!activeFont()) return;
  const TextLayout& layout = LayoutForRect();
  // At factor 2, a glyph edge at 30 pixels lands at 15 units.
  AddLayoutQuads(layout, 1.f / pixelsPerUnit(), builder);
}

}  // namespace engine
