/*
 * Keeps both sides of a render texture within the allowed range, at construction and at every
 * resize, through one shared clamp.
 */
#include "engine/ui/render_texture.h"

#include <algorithm>

#include "engine/ui/camera.h"

namespace engine {
namespace {
// A side of 0 or -5 becomes 1, so no render texture is empty.
int ClampSize(int v) { return std::clamp(v, 1, Texture::kMaxSize); }
}  // namespace

RenderTexture::RenderTexture(int width, int height, std::string name)
    : TextureBase(std::move(name)), width_(ClampSize(width)), height_(ClampSize(height)) {}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, std::string name) {
  return std::make_shared<RenderTexture>(width, height, std::move(name));
}

void RenderTexture::SetSize(int width, int height) {
  width_ = ClampSize(width);
  height_ = ClampSize(height);
}

}  // namespace engine
