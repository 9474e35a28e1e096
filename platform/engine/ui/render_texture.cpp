/*
 * Builds render textures from code or from a JSON asset, keeping both sides within
 * 1..Texture::kMaxSize. Sizes passed in code are clamped silently, while FromJson rejects a bad
 * one and reports why, so its values reach Create already in range.
 */
#include "engine/ui/render_texture.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/ui/camera.h"

namespace engine {
namespace {
using Json = nlohmann::json;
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

std::shared_ptr<RenderTexture> RenderTexture::FromJson(std::string name, std::string_view json, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<RenderTexture> {
    if (error) *error = why;
    return nullptr;
  };
  // With exceptions off, malformed text yields a discarded value, which is not an object, so the
  // next check catches syntax errors too.
  const Json j = Json::parse(json.begin(), json.end(), nullptr, false);
  if (!j.is_object()) return fail("a render texture is a JSON object");
  int size[2] = {256, 256};
  const char* keys[2] = {"width", "height"};
  for (int i = 0; i < 2; ++i) {
    if (!j.contains(keys[i])) continue;
    const Json& v = j[keys[i]];
    // The type test comes first because get would throw on a string; comparing as int64_t keeps
    // 4294967297 from narrowing to 1 and passing.
    if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > Texture::kMaxSize)
      return fail(std::string("\"") + keys[i] + "\" must be a whole number from 1 to " +
                  std::to_string(Texture::kMaxSize));
    size[i] = v.get<int>();
  }
  Format format = Format::ARGB32;
  if (j.contains("format")) {
    const Json& v = j["format"];
    // A value that is not a string equals neither name, so it ends in the error.
    if (v == "RGB24") format = Format::RGB24;
    else if (v != "ARGB32") return fail("\"format\" must be \"ARGB32\" or \"RGB24\", got " + v.dump());
  }
  auto texture = Create(size[0], size[1], std::move(name));
  texture->format = format;
  return texture;
}

}  // namespace engine
