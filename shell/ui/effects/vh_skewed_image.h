#pragma once
// An image drawn as a skewed quadrilateral: the rectangle's top edge moved
// by +SkewVector.x and its bottom edge by -SkewVector.x, its right edge by
// +SkewVector.y and its left edge by -SkewVector.y. The whole texture is
// mapped onto it (uv 0..1, not the sprite's own part of its texture);
// sliced, tiled and filled types draw the same way.
#include "engine/math.h"
#include "engine/ui/graphics/image.h"

namespace shell {

class VHSkewedImage : public engine::Image {
  APPCRADLE_OBJECT(VHSkewedImage, engine::Image)

 public:
  engine::Vector2 skewVector() const { return skew_; }
  void SetSkewVector(engine::Vector2 value) { SetMeshSetting(skew_, value); }

 protected:
  void BuildMesh(engine::MeshBuilder& builder) override;

 private:
  engine::Vector2 skew_{};
};

}  // namespace shell
