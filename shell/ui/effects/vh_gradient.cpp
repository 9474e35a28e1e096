#include "shell/ui/effects/vh_gradient.h"

#include <cstdint>

#include "engine/ui/mesh/mesh_builder.h"

namespace shell {

using engine::Rgba8;

namespace {

// The integer part of a + (b - a) * t, for t in 0..1.
uint8_t Between(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
}

}  // namespace

void VHGradient::SetTopColor(engine::Color value) {
  if (value == topColor) return;
  topColor = value;
  MarkGraphicDirty();
}

void VHGradient::SetBottomColor(engine::Color value) {
  if (value == bottomColor) return;
  bottomColor = value;
  MarkGraphicDirty();
}

void VHGradient::ModifyMesh(engine::MeshBuilder& mesh) {
  if (!isActiveAndEnabled() || mesh.vertexCount() == 0) return;
  const auto vertices = mesh.vertices();
  float top = vertices[0].position.y, bottom = top;
  for (size_t i = 1; i < vertices.size(); ++i) {
    const float y = vertices[i].position.y;
    if (y > top) top = y;
    else if (y < bottom) bottom = y;
  }
  const float height = top - bottom;
  const Rgba8 high = Rgba8::From(topColor), low = Rgba8::From(bottomColor);
  for (int i = 0; i < mesh.vertexCount(); ++i) {
    engine::MeshVertex v = mesh.GetVertex(i);
    // Without height every vertex is at the top; dividing would give NaN.
    float t = height > 0 ? (v.position.y - bottom) / height : 1.f;
    t = t > 0 ? (t < 1 ? t : 1.f) : 0.f;  // NaN (positions not finite) reads as 0
    v.color = {Between(low.r, high.r, t), Between(low.g, high.g, t), Between(low.b, high.b, t),
               Between(low.a, high.a, t)};
    mesh.SetVertex(i, v);
  }
}

}  // namespace shell
