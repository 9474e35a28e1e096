/*
 * Keeps one process-wide map from shader name to features; lookups go through a material's shader
 * name and fall back to one shared default value.
 */
#include "engine/ui/graphics/drawing_features.h"

#include <functional>
#include <map>

#include "engine/assets/asset_types.h"

namespace engine::DrawingFeatureRegistry {
namespace {

std::map<std::string, DrawingFeatures, std::less<>>& ByShader() {
  static auto* byShader = new std::map<std::string, DrawingFeatures, std::less<>>;  // drawn from until exit
  return *byShader;
}

const DrawingFeatures kNone;

}  // namespace

void Declare(const std::string& shaderName, DrawingFeatures features) { ByShader()[shaderName] = std::move(features); }

// The result refers into the map, so it is valid only until Clear; declaring the same shader again
// changes what it shows.
const DrawingFeatures& Of(const Material* material) {
  if (!material) return kNone;
  const auto it = ByShader().find(material->shaderName);
  return it == ByShader().end() ? kNone : it->second;
}

void Clear() { ByShader().clear(); }

}  // namespace engine::DrawingFeatureRegistry
