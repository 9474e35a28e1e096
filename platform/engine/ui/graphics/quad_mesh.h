#pragma once
// Axis-aligned quads for the graphics' meshes: corners bottom-left,
// top-left, top-right, bottom-right; triangles (0, 1, 2) and (2, 3, 0).
#include "engine/math.h"

namespace engine {

class MeshBuilder;

// `uv` holds the texture coordinates of `rect`'s corners (min at the
// bottom-left).
void AddRectQuad(MeshBuilder& builder, Rect rect, Rect uv, Rgba8 color);
// `rect` covered with copies of `uv` each `tile` in size, from the
// bottom-left corner; the last ones cut (texture coordinates too). A tile
// size that would need more than kMaxTiles copies grows until it does not.
inline constexpr int kMaxTiles = 16384;
void AddTiles(MeshBuilder& builder, Rect rect, Rect uv, Vector2 tile, Rgba8 color);

}  // namespace engine
