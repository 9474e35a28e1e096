/*
 * Turns a sprite and its settings into quads for the graphic's mesh. The setters store a value and
 * mark the graphic dirty only when it changed; the later rebuild calls BuildMesh, which picks one
 * populate path by type. Each path pairs a rectangle in local space with the sprite's part of the
 * texture and cuts both alike, so texels stay in place. Sizes taken from the sprite are converted
 * from pixels to canvas units, while texture coordinates stay in pixels over texture size.
 */
#include "engine/ui/graphics/image.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/ui/graphics/quad_mesh.h"
#include "engine/ui/graphics/radial_fill.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

// The sprite's part of its texture in texture coordinates.
Rect OuterUv(const Sprite& sprite) {
  const Texture* texture = sprite.texture();
  // Without a usable texture size the division below would fail, so the whole 0..1 range stands
  // in.
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  // A 64 wide sprite at x 128 in a 256 wide texture gets u 0.5 and width 0.25.
  return {sprite.rect.x / w, sprite.rect.y / h, sprite.rect.width / w, sprite.rect.height / h};
}

int OriginCount(Image::FillMethod method) {
  return method == Image::FillMethod::Horizontal || method == Image::FillMethod::Vertical ? 2 : Image::kOriginCount;
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> value) {
  if (value == sprite_) return;
  sprite_ = std::move(value);
  // The sprite decides the texture, the mesh and the size reported by spriteSize, so no part of
  // the last rebuild can be kept.
  MarkAllDirty();
}

void Image::SetType(Type value) { SetMeshSetting(type_, value); }

void Image::SetPreserveAspect(bool value) { SetMeshSetting(preserveAspect_, value); }

void Image::SetFillCenter(bool value) { SetMeshSetting(fillCenter_, value); }

void Image::SetFillMethod(FillMethod value) {
  // Keeps the origin valid for the new method: 3 under Radial360 becomes 1 under Horizontal. An
  // unchanged method leaves it as it was, since the origin is already in range.
  fillOrigin_ %= OriginCount(value);
  SetMeshSetting(fillMethod_, value);
}

void Image::SetFillAmount(float value) {
  // NaN is replaced first because clamp would let it through, and as it never equals itself each
  // call would mark the mesh dirty.
  SetMeshSetting(fillAmount_, std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f));
}

void Image::SetFillClockwise(bool value) { SetMeshSetting(fillClockwise_, value); }

void Image::SetFillOrigin(int value) {
  const int count = OriginCount(fillMethod_);
  // The remainder of a negative value is negative in C++, hence the second step: -1 with four
  // origins gives -1 + 4 = 3.
  SetMeshSetting(fillOrigin_, ((value % count) + count) % count);
}

TextureBase* Image::mainTexture() const { return sprite_ ? sprite_->texture() : nullptr; }

Vector2 Image::spriteSize() const {
  if (!sprite_ || !(sprite_->pixelsPerUnit > 0)) return {};
  // At 200 pixels per unit the scale is 0.5, so a 64 pixel sprite spans 32 canvas units.
  const float scale = kReferencePixelsPerUnit / sprite_->pixelsPerUnit;
  return {sprite_->rect.width * scale, sprite_->rect.height * scale};
}

void Image::SetNativeSize() {
  UiRect* rect = uiRect();
  if (!rect || !sprite_) return;
  // With both anchors at the same point the parent's size adds nothing, so the size delta is the
  // full size.
  rect->SetAnchorMax(rect->anchorMin());
  rect->SetSizeDelta(spriteSize());
}

Rect Image::DrawingRect(bool keepAspect) const {
  Rect r = GetPixelAdjustedRect();
  const Vector2 size = spriteSize();
  // An empty sprite or rectangle has no ratio to fit, and returning here keeps the divisions below
  // away from zero.
  if (!keepAspect || size.x <= 0 || size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  const Vector2 pivot = uiRect() ? uiRect()->pivot() : Vector2{0.5f, 0.5f};
  const float spriteRatio = size.x / size.y;
  // A sprite wider in proportion than the rectangle keeps the full width and loses height. A 200 x
  // 100 sprite in a 100 x 100 rectangle becomes 100 x 50, and a pivot y of 0.5 moves it up by 25.
  if (spriteRatio > r.width / r.height) {
    const float height = r.width / spriteRatio;
    r.y += (r.height - height) * pivot.y;
    r.height = height;
  } else {
    const float width = r.height * spriteRatio;
    r.x += (r.width - width) * pivot.x;
    r.width = width;
  }
  return r;
}

void Image::BuildMesh(MeshBuilder& builder) {
  if (!sprite_) {
    AddColouredRect(builder);
    return;
  }
  switch (type_) {
    case Type::Simple: PopulateSimple(builder); break;
    case Type::Sliced: PopulateSliced(builder, false); break;
    case Type::Tiled: PopulateSliced(builder, true); break;
    case Type::Filled: PopulateFilled(builder); break;
  }
}

void Image::PopulateSimple(MeshBuilder& builder) const {
  AddRectQuad(builder, DrawingRect(preserveAspect_), OuterUv(*sprite_), Rgba8::From(color()));
}

// Nine parts: the borders' columns and rows at their size, the rest
// stretched, or repeated at the sprite's size when tiled. Without a border
// a sliced image is a simple one.
void Image::PopulateSliced(MeshBuilder& builder, bool tiled) const {
  const Vector4 border = sprite_->border;  // left, bottom, right, top
  const bool bordered = border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0;
  if (!bordered && !tiled) {
    PopulateSimple(builder);
    return;
  }
  const Rect r = GetPixelAdjustedRect();
  const float scale = sprite_->pixelsPerUnit > 0 ? kReferencePixelsPerUnit / sprite_->pixelsPerUnit : 1.f;
  float left = border.x * scale, bottom = border.y * scale, right = border.z * scale, top = border.w * scale;
  // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5; the middle column is then
  // empty and skipped below.
  if (left + right > r.width && left + right > 0) {
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > r.height && bottom + top > 0) {
    const float k = r.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  const Rect outer = OuterUv(*sprite_);
  const Texture* texture = sprite_->texture();
  const float tw = texture ? static_cast<float>(texture->width()) : 1.f;
  const float th = texture ? static_cast<float>(texture->height()) : 1.f;
  const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
  // Uses the unscaled border pixels, so a corner that was shrunk still shows its whole border.
  const float us[4] = {outer.xMin(), outer.xMin() + border.x / tw, outer.xMax() - border.z / tw, outer.xMax()};
  const float vs[4] = {outer.yMin(), outer.yMin() + border.y / th, outer.yMax() - border.w / th, outer.yMax()};
  // The middle's texels at the sprite's own size.
  const Vector2 tile{(sprite_->rect.width - border.x - border.z) * scale,
                     (sprite_->rect.height - border.y - border.w) * scale};
  const Rgba8 c = Rgba8::From(color());
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) {
      if (column == 1 && row == 1 && !fillCenter_) continue;
      const Rect part{xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]};
      // Also drops the rows and columns of absent borders; a tiled sprite without any is left with
      // just the middle part.
      if (part.width <= 0 || part.height <= 0) continue;
      const Rect uv{us[column], vs[row], us[column + 1] - us[column], vs[row + 1] - vs[row]};
      if (!tiled) {
        AddRectQuad(builder, part, uv, c);
        continue;
      }
      // A side that must not repeat gets a tile as long as the part itself: corners come out as
      // one quad, edges repeat along one axis.
      AddTiles(builder, part, uv, {column == 1 ? tile.x : part.width, row == 1 ? tile.y : part.height}, c);
    }
}

void Image::PopulateFilled(MeshBuilder& builder) const {
  if (fillAmount_ <= 0) return;
  Rect r = DrawingRect(preserveAspect_);
  Rect uv = OuterUv(*sprite_);
  const Rgba8 c = Rgba8::From(color());
  const bool fromFar = fillOrigin_ == 1;  // right or top
  switch (fillMethod_) {
    case FillMethod::Horizontal:
    case FillMethod::Vertical: {
      const bool vertical = fillMethod_ == FillMethod::Vertical;
      // Rectangle and texture part lose the same share, so the sprite is cut and not squeezed.
      // With amount 0.25 and a width of 100, a fill from the right starts 75 further on and is 25
      // wide.
      for (Rect* cut : {&r, &uv}) {
        float& start = vertical ? cut->y : cut->x;
        float& size = vertical ? cut->height : cut->width;
        const float kept = size * fillAmount_;
        if (fromFar) start += size - kept;
        size = kept;
      }
      AddRectQuad(builder, r, uv, c);
      return;
    }
    case FillMethod::Radial90:
    case FillMethod::Radial180:
    case FillMethod::Radial360:
      // A full sweep covers the whole rectangle, so one plain quad does.
      if (fillAmount_ >= 1) {
        AddRectQuad(builder, r, uv, c);
        return;
      }
      AddRadialFill(builder, {r, uv, c, fillMethod_, fillAmount_, fillClockwise_, fillOrigin_});
      return;
  }
}

}  // namespace engine
