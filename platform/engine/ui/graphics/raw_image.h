#pragma once
// A texture on a UI rectangle: any texture (a loaded one, a render
// texture), the part `uvRect` selects (texture coordinates, 0..1 the whole
// texture) stretched over the rectangle and tinted by the colour. Without a
// texture it draws the rectangle in the colour.
#include <memory>

#include "engine/ui/graphics/graphic.h"

namespace engine {

class RawImage : public Graphic {
  APPCRADLE_OBJECT(RawImage, Graphic)

 public:
  const std::shared_ptr<TextureBase>& texture() const { return texture_; }
  // Marks vertices and material dirty on a change.
  void SetTexture(std::shared_ptr<TextureBase> value);
  Rect uvRect() const { return uvRect_; }
  void SetUvRect(Rect value);

  TextureBase* mainTexture() const override;
  // Sets the rectangle to the texture's size times the uv rectangle's.
  void SetNativeSize();

 protected:
  void BuildMesh(MeshBuilder& builder) override;

 private:
  std::shared_ptr<TextureBase> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
