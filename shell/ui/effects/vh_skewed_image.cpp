/*
 * Replaces the image's own mesh with four corners shifted by the skew and two triangles.
 */
#include "shell/ui/effects/vh_skewed_image.h"

#include "engine/ui/mesh/mesh_builder.h"

namespace shell {

using engine::MeshVertex;
using engine::Rgba8;

void VHSkewedImage::BuildMesh(engine::MeshBuilder& builder) {
  engine::Image::BuildMesh(builder);
  builder.Clear();
  const engine::Rect r = GetPixelAdjustedRect();
  const Rgba8 c = Rgba8::From(color());
  const float sx = skew_.x, sy = skew_.y;
  // For a rectangle 0..100 by 0..50 and skew (10, 0) the corners are (-10, 0), (10, 50), (110, 50)
  // and (90, 0).
  builder.AddVertex({r.xMin() - sx, r.yMin() - sy, 0}, c, {0, 0});
  builder.AddVertex({r.xMin() + sx, r.yMax() - sy, 0}, c, {0, 1});
  builder.AddVertex({r.xMax() + sx, r.yMax() + sy, 0}, c, {1, 1});
  builder.AddVertex({r.xMax() - sx, r.yMin() + sy, 0}, c, {1, 0});
  builder.AddTriangle(0, 1, 2);
  builder.AddTriangle(2, 3, 0);
}

}  // namespace shell
