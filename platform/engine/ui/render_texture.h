#pragma once
// A texture a camera renders into instead of the screen (an off-screen
// render). It has a size and a format and knows its camera; snapshots fill
// it with what that camera sees (engine/ui/snapshot/snapshot.h).
//
// As an asset (".renderTexture", JSON, every key optional), a prototype
// whose size and format copies take:
//   {"width": 256, "height": 128, "format": "ARGB32"}   ARGB32 | RGB24
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

class Camera;

class RenderTexture : public TextureBase {
  APPCRADLE_OBJECT(RenderTexture, TextureBase)

 public:
  // ARGB32 keeps what is not drawn transparent; RGB24 has no alpha, so
  // the texture reads as opaque everywhere.
  enum class Format { ARGB32, RGB24 };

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

  Format format = Format::ARGB32;

  // The asset file above. Null and the fault (one line) on bad data.
  static std::shared_ptr<RenderTexture> FromJson(std::string name, std::string_view json, std::string* error);

 private:
  friend class Camera;
  int width_, height_;
  Ref<Camera> camera_;
};

}  // namespace engine
