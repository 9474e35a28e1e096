/*
 * Appends rectangles to a mesh builder as quads of four vertices and two triangles. AddTiles
 * covers an area with repeated quads, cutting the last column and row and capping how many are
 * made.
 */
#include "engine/ui/graphics/quad_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/mesh/mesh_builder.h"

namespace engine {

void AddRectQuad(MeshBuilder& builder, Rect rect, Rect uv, Rgba8 color) {
  // The builder may already hold other quads, so the indices count from its present end.
  const int start = builder.vertexCount();
  builder.AddVertex({rect.xMin(), rect.yMin(), 0}, color, {uv.xMin(), uv.yMin()});
  builder.AddVertex({rect.xMin(), rect.yMax(), 0}, color, {uv.xMin(), uv.yMax()});
  builder.AddVertex({rect.xMax(), rect.yMax(), 0}, color, {uv.xMax(), uv.yMax()});
  builder.AddVertex({rect.xMax(), rect.yMin(), 0}, color, {uv.xMax(), uv.yMin()});
  builder.AddTriangle(start, start + 1, start + 2);
  builder.AddTriangle(start + 2, start + 3, start);
}

void AddTiles(MeshBuilder& builder, Rect rect, Rect uv, Vector2 tile, Rgba8 color) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(tile.x > 0) || !(tile.y > 0) || !(rect.width > 0) || !(rect.height > 0)) return;
  if (!std::isfinite(rect.width) || !std::isfinite(rect.height) || !std::isfinite(rect.x) || !std::isfinite(rect.y))
    return;
  // Counted in floating point, since a huge count would not fit an int. Doubling both tile sides
  // until the cap is met bounds the loops below.
  auto count = [&] { return std::ceil(rect.width / tile.x) * std::ceil(rect.height / tile.y); };
  while (!(count() <= kMaxTiles)) tile = {tile.x * 2, tile.y * 2};
  // By index: a sum of tiles would stop growing far from the origin.
  const int columns = static_cast<int>(std::ceil(rect.width / tile.x));
  const int rows = static_cast<int>(std::ceil(rect.height / tile.y));
  for (int j = 0; j < rows; ++j) {
    const float y = rect.yMin() + static_cast<float>(j) * tile.y;
    const float h = std::min(tile.y, rect.yMax() - y);
    for (int i = 0; i < columns; ++i) {
      const float x = rect.xMin() + static_cast<float>(i) * tile.x;
      const float w = std::min(tile.x, rect.xMax() - x);
      if (w <= 0 || h <= 0) continue;
      // A cut tile takes the same share of the texture: 40 wide tiles over a width of 100 make
      // three columns, the last 20 wide with half the u range.
      AddRectQuad(builder, {x, y, w, h}, {uv.x, uv.y, uv.width * w / tile.x, uv.height * h / tile.y}, color);
    }
  }
}

}  // namespace engine
