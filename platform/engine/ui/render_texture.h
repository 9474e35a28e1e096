#pragma once
// A texture a camera renders into instead of the screen (an off-screen
// render). Headless: it has a size and knows its camera; nothing is drawn
// into it yet, so it reads as transparent.
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

class Camera;

class RenderTexture : public TextureBase {
  APPCRADLE_OBJECT(RenderTexture, TextureBase)

 public:
  // Sizes are clamped to 1..Texture::kMaxSize.
  RenderTexture(int width, int height, std::string name = {});
  static std::shared_ptr<RenderTexture> Create(int width, int height, std::string name = {});

  int width() const override { return width_; }
  int height() const override { return height_; }
  // Clamped like the constructor's; the camera keeps rendering into it.
  void SetSize(int width, int height);

  // The camera whose target this is (null when none or destroyed). Set by
  // Camera::SetTargetTexture; one camera at a time, the last one set wins.
  Camera* camera() const { return camera_.Get(); }

 private:
  friend class Camera;
  int width_, height_;
  Ref<Camera> camera_;
};

}  // namespace engine
