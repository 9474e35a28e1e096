#pragma once
// One vertex of a UI mesh: what a graphic's mesh carries to the canvas.
#include "engine/math.h"

namespace engine {

struct MeshVertex {
  Vector3 position{};
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Rgba8 color{255, 255, 255, 255};
  Vector2 uv0{};
  Vector2 uv1{};
  Vector2 uv2{};
  Vector2 uv3{};

  // A vertex with the default normal and tangent.
  static MeshVertex At(Vector3 position, Rgba8 color, Vector2 uv0 = {}) {
    MeshVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    return v;
  }
};

}  // namespace engine
