/*
 * Holds a texture and the part of it to show, and draws them as a single tinted quad when the mesh
 * is built.
 */
#include "engine/ui/graphics/raw_image.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/ui/graphics/quad_mesh.h"
#include "engine/ui_rect.h"

namespace engine {

void RawImage::SetTexture(std::shared_ptr<TextureBase> value) {
  if (value == texture_) return;
  texture_ = std::move(value);
  MarkMeshDirty();
  MarkMaterialDirty();
}

void RawImage::SetUvRect(Rect value) { SetMeshSetting(uvRect_, value); }

TextureBase* RawImage::mainTexture() const { return texture_ && !IsNull(texture_.get()) ? texture_.get() : nullptr; }

void RawImage::SetNativeSize() {
  UiRect* rect = uiRect();
  const TextureBase* t = mainTexture();
  if (!rect || !t) return;
  rect->SetAnchorMax(rect->anchorMin());
  // The anchors coincide by now, so the delta is the size itself: a 256 x 128 texture with a uv
  // rectangle 0.5 wide and 1 high gives 128 x 128.
  rect->SetSizeDelta({std::round(t->width() * uvRect_.width), std::round(t->height() * uvRect_.height)});
}

void RawImage::BuildMesh(MeshBuilder& builder) {
  AddRectQuad(builder, GetPixelAdjustedRect(), uvRect_, Rgba8::From(color()));
}

}  // namespace engine
