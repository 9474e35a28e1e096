#pragma once
// What a material needs of a renderer beyond triangles tinted and textured
// at uv0, declared per shader name by whoever ships the shader (the shell,
// for its grey and emoji materials). Renderers ask here, so they know no
// shader or texture by name. A shader nobody declared draws plainly. Main
// thread only.
#include <string>

namespace engine {

class Material;

struct DrawingFeatures {
  // Each drawn colour becomes its luminance before it is blended.
  bool grey = false;
  // The material texture that triangles with a non-zero uv1 at a corner
  // sample at uv1 instead, in its own colours ("": none).
  std::string uv1Atlas;
};

namespace DrawingFeatureRegistry {

// Gives materials with `shaderName` these features (replacing what was
// declared before).
void Declare(const std::string& shaderName, DrawingFeatures features);
// The features of `material`'s shader; none for a null material.
const DrawingFeatures& Of(const Material* material);
// Forgets every declaration.
void Clear();

}  // namespace DrawingFeatureRegistry
}  // namespace engine
