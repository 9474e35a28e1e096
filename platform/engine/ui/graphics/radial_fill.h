#pragma once
// The part of a rectangle swept by a radius turning from a start direction
// through fillAmount of the method's whole turn (90, 180 or 360 degrees),
// as a fan of triangles around the centre. Angles are taken in the
// rectangle's unit square, so half of a Radial90 fill ends on the diagonal
// whatever the rectangle's aspect.
#include "engine/math.h"
#include "engine/ui/graphics/image.h"

namespace engine {

class MeshBuilder;

struct RadialFill {
  Rect rect;
  Rect uv;  // texture coordinates of the rectangle's corners
  Rgba8 color;
  Image::FillMethod method = Image::FillMethod::Radial360;
  float amount = 1;  // 0..1
  bool clockwise = true;
  int origin = 0;  // see Image::fillOrigin
};

// Adds nothing for an amount of 0 and for Horizontal/Vertical.
void AddRadialFill(MeshBuilder& builder, const RadialFill& fill);

}  // namespace engine
