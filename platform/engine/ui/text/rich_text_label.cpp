/*
 * Chooses the material a rich-text label draws with, switches its markup on and finds the link
 * under a screen point. An instance material hides the shared one while it is set, so whatever
 * replaces the shared material also drops the instance. Link hits are tested against the current
 * layout, in layout pixels.
 */
#include "engine/ui/text/rich_text_label.h"

#include "engine/assets/asset_types.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {

void RichTextLabel::AddSettings(TextSettings& s) const {
  s.richText = true;
  s.labelTags = true;
}

void RichTextLabel::OnFontChanged() {
  sharedMaterial_ = font() ? font()->material : nullptr;
  instanceMaterial_.reset();
}

void RichTextLabel::SetFontSharedMaterial(std::shared_ptr<Material> material) {
  sharedMaterial_ = std::move(material);
  instanceMaterial_.reset();
  MarkMaterialDirty();
}

// The copy is made on the first call only, so edits to it do not reach other labels using the
// shared material. Null when there is neither.
std::shared_ptr<Material> RichTextLabel::fontMaterial() {
  if (!instanceMaterial_ && sharedMaterial_) {
    instanceMaterial_ = Material::CopyOf(*sharedMaterial_);
    instanceMaterial_->name = sharedMaterial_->name + " (Instance)";
    MarkMaterialDirty();
  }
  return instanceMaterial_ ? instanceMaterial_ : sharedMaterial_;
}

// Null drops the instance, and the label draws with the shared material again.
void RichTextLabel::SetFontMaterial(std::shared_ptr<Material> material) {
  if (material == instanceMaterial_) return;
  instanceMaterial_ = std::move(material);
  MarkMaterialDirty();
}

Material* RichTextLabel::materialInUse() const {
  return instanceMaterial_ ? instanceMaterial_.get() : sharedMaterial_.get();
}

// A link is hit inside the cells of its characters: from the pen to the
// next pen across, the whole line's height down.
int RichTextLabel::FindIntersectingLink(Vector3 screenPosition, const Camera* camera) {
  UiRect* r = uiRect();
  if (!r) return -1;
  Vector2 local;
  if (!ScreenPoint::ToLocalPointInRectangle(*r, {screenPosition.x, screenPosition.y}, camera, &local)) return -1;
  const TextLayout& layout = LayoutForRect();
  const Vector2 p = local * pixelsPerUnit();
  const auto& chars = layout.characters;
  for (size_t link = 0; link < layout.links.size(); ++link) {
    const TextLinkInfo& info = layout.links[link];
    // A negative index marks a link with no character to hit.
    if (info.firstCharacterIndex < 0) continue;
    int seen = 0;
    // Tag entries are stepped over without being counted, so the scan can pass more than
    // characterCount entries.
    for (size_t i = static_cast<size_t>(info.firstCharacterIndex); i < chars.size() && seen < info.characterCount;
         ++i) {
      const TextCharacterInfo& c = chars[i];
      if (c.line < 0) continue;  // a tag inside the link
      ++seen;
      const TextLineInfo& line = layout.lines[static_cast<size_t>(c.line)];
      // Right and bottom edges are exclusive: with topY 0 and height 20, y = 0 hits and y = -20
      // does not.
      if (p.x >= c.cursorPos.x && p.x < c.cursorPos.x + c.charWidth && p.y <= line.topY &&
          p.y > line.topY - line.height)
        return static_cast<int>(link);
    }
  }
  return -1;
}

}  // namespace engine
