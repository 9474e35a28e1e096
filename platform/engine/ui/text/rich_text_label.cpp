#include "engine/ui/text/rich_text_label.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/screen_point.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"

namespace engine {

RichTextLabel::RichTextLabel() = default;
RichTextLabel::~RichTextLabel() = default;

void RichTextLabel::Changed() {
  SetVerticesDirty();
  SetLayoutDirty();
}

#define APPCRADLE_LABEL_SETTER(Name, member)          \
  void RichTextLabel::Set##Name(decltype(member) v) { \
    if (member == v) return;                          \
    member = v;                                       \
    Changed();                                        \
  }
APPCRADLE_LABEL_SETTER(FontSize, fontSize_)
APPCRADLE_LABEL_SETTER(Alignment, alignment_)
APPCRADLE_LABEL_SETTER(LineSpacing, lineSpacing_)
APPCRADLE_LABEL_SETTER(HorizontalOverflow, horizontalOverflow_)
APPCRADLE_LABEL_SETTER(VerticalOverflow, verticalOverflow_)
#undef APPCRADLE_LABEL_SETTER

void RichTextLabel::SetText(std::string_view value) {
  if (text_ == value) return;
  text_.assign(value);
  Changed();
}

void RichTextLabel::SetFont(std::shared_ptr<Font> font) {
  if (font == font_) return;
  font_ = std::move(font);
  sharedMaterial_ = font_ ? font_->material : nullptr;
  instanceMaterial_.reset();
  if (isActiveAndEnabled()) WatchFont();
  SetAllDirty();
}

std::shared_ptr<const Font> RichTextLabel::activeFont() const {
  if (font_ && !font_->IsDestroyed()) return font_;
  return DefaultFonts::Sans();
}

void RichTextLabel::SetFontSharedMaterial(std::shared_ptr<Material> material) {
  sharedMaterial_ = std::move(material);
  instanceMaterial_.reset();
  SetMaterialDirty();
}

std::shared_ptr<Material> RichTextLabel::fontMaterial() {
  if (!instanceMaterial_ && sharedMaterial_) {
    instanceMaterial_ = Material::CopyOf(*sharedMaterial_);
    instanceMaterial_->name = sharedMaterial_->name + " (Instance)";
    SetMaterialDirty();
  }
  return instanceMaterial_ ? instanceMaterial_ : sharedMaterial_;
}

void RichTextLabel::SetFontMaterial(std::shared_ptr<Material> material) {
  if (material == instanceMaterial_) return;
  instanceMaterial_ = std::move(material);
  SetMaterialDirty();
}

Material* RichTextLabel::materialInUse() const {
  return instanceMaterial_ ? instanceMaterial_.get() : sharedMaterial_.get();
}

TextureBase* RichTextLabel::mainTexture() const {
  auto font = activeFont();
  if (font.get() != glyphsFont_) {
    glyphsFont_ = font.get();
    glyphs_ = font ? FontGlyphs::For(font, nullptr) : nullptr;
  }
  return glyphs_ ? &glyphs_->atlas().texture() : nullptr;
}

void RichTextLabel::WatchFont() {
  mainTexture();
  fontListener_.Watch(glyphs_, [self = Ref<RichTextLabel>(this)] {
    if (RichTextLabel* l = self.Get()) {
      l->generator_.Invalidate();
      l->SetVerticesDirty();
    }
  });
}

void RichTextLabel::OnEnable() {
  WatchFont();
  Graphic::OnEnable();
}

void RichTextLabel::OnDisable() {
  fontListener_.Stop();
  Graphic::OnDisable();
}

float RichTextLabel::pixelsPerUnit() const {
  Canvas* canvas = sceneObject() ? sceneObject()->GetComponentInParent<Canvas>() : nullptr;
  if (canvas) canvas = canvas->rootCanvas();
  const float f = canvas ? canvas->scaleFactor() : 1.f;
  return f > 0 && std::isfinite(f) ? f : 1.f;
}

TextGenerationSettings RichTextLabel::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.font = activeFont();
  s.fontSize = fontSize_;
  s.color = color;
  s.generationExtents = extents;
  if (UiRect* r = uiRect()) s.pivot = r->pivot();
  s.textAnchor = alignment_;
  s.lineSpacing = lineSpacing_;
  s.richText = true;
  s.links = true;
  s.horizontalOverflow = horizontalOverflow_;
  s.verticalOverflow = verticalOverflow_;
  s.scaleFactor = pixelsPerUnit();
  return s;
}

const TextLayout& RichTextLabel::Layout() {
  FontTextureListener::Mute mute(fontListener_);
  UiRect* r = uiRect();
  const Vector2 extents = r ? Vector2{r->rect().width, r->rect().height} : Vector2{};
  generator_.Populate(text_, GetGenerationSettings(extents));
  return generator_.layout();
}

const std::vector<TextLinkInfo>& RichTextLabel::linkInfo() { return Layout().links; }

// A link is hit inside the cells of its characters: from the pen to the
// next pen across, the whole line's height down.
int RichTextLabel::FindIntersectingLink(Vector3 screenPosition, const Camera* camera) {
  UiRect* r = uiRect();
  if (!r) return -1;
  Vector2 local;
  if (!ScreenPoint::ToLocalPointInRectangle(*r, {screenPosition.x, screenPosition.y}, camera, &local)) return -1;
  const TextLayout& layout = Layout();
  const Vector2 p = local * pixelsPerUnit();
  const auto& chars = layout.characters;
  for (size_t link = 0; link < layout.links.size(); ++link) {
    const TextLinkInfo& info = layout.links[link];
    if (info.firstCharacterIndex < 0) continue;
    int seen = 0;
    for (size_t i = static_cast<size_t>(info.firstCharacterIndex); i < chars.size() && seen < info.characterCount;
         ++i) {
      const TextCharacterInfo& c = chars[i];
      if (c.line < 0) continue;  // a tag inside the link
      ++seen;
      const TextLineInfo& line = layout.lines[static_cast<size_t>(c.line)];
      if (p.x >= c.cursorPos.x && p.x < c.cursorPos.x + c.charWidth && p.y <= line.topY &&
          p.y > line.topY - line.height)
        return static_cast<int>(link);
    }
  }
  return -1;
}

void RichTextLabel::OnPopulateMesh(MeshBuilder& builder) {
  if (!activeFont()) return;
  AddLayoutQuads(Layout(), 1.f / pixelsPerUnit(), builder);
}

}  // namespace engine
