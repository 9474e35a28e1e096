// The one translation unit that holds the stb image implementations.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// stb refuses an image with a side longer than this.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <atomic>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_limits.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"

namespace engine {
namespace {

// Ties the decoder's limit to the one ValidSize applies, so neither can be changed alone.
static_assert(Texture::kMaxSize == STBI_MAX_DIMENSIONS);

// Zero is allowed: an empty texture is a valid state, and the readers and encoders below handle
// it.
bool ValidSize(int w, int h) { return w >= 0 && h >= 0 && w <= Texture::kMaxSize && h <= Texture::kMaxSize; }

std::string FormatFloat(float v) {
  char buf[32];
  // "%g" drops trailing zeros, so 64 prints as "64" and 0.5 as "0.5" in error messages.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string RectText(Rect r) {
  return "(" + FormatFloat(r.x) + ", " + FormatFloat(r.y) + ", " + FormatFloat(r.width) + ", " + FormatFloat(r.height) +
         ")";
}

// stb may deliver one image in several pieces, so each call appends to the string passed as
// context.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// stb writes rows top-down; ours are bottom-up.
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& pixels, int w, int h) {
  // Source row y lands in row h - 1 - y: with three rows, 0 goes to 2, 1 stays and 2 goes to 0.
  std::vector<uint8_t> out(pixels.size());
  size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(out.data() + static_cast<size_t>(h - 1 - y) * row, pixels.data() + static_cast<size_t>(y) * row, row);
  return out;
}

}  // namespace

Texture::Texture(int width, int height, std::string name) : TextureBase(std::move(name)) {
  // A constructor can't return failure, so a size out of range leaves an empty 0 x 0 texture.
  if (!Reinitialize(width, height)) Reinitialize(0, 0);
}

// The counter is shared by all textures, so a revision is not repeated even between two different
// ones, and a changed number means the pixels may have changed. The atomic lets textures on
// different threads draw from it.
void Texture::Touch() {
  static std::atomic<uint64_t> last{0};
  revision_ = ++last;
}

// A refused size leaves the old pixels and revision alone. An accepted one clears every byte to 0,
// which is transparent black. At the largest size, 16384 x 16384 x 4, that is 1,073,741,824 bytes.
bool Texture::Reinitialize(int width, int height) {
  if (!ValidSize(width, height)) return false;
  Touch();
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  return true;
}

// This overload logs the failure; the one below hands it back to the caller.
bool Texture::LoadImage(std::string_view bytes) {
  std::string error;
  if (LoadImage(bytes, &error)) return true;
  Log::Error(error);
  return false;
}

bool Texture::LoadImage(std::string_view bytes, std::string* error) {
  std::string why;
  if (Decode(bytes, &why)) return true;
  if (error) *error = "Texture.LoadImage '" + name + "': " + why;
  return false;
}

// Shared by LoadImage and FromImage. `error` must not be null, as it is written without a check.
// The texture is left unchanged until decoding has succeeded.
bool Texture::Decode(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (bytes.empty()) return fail("no image data");
  // stb takes the length as an int, so a longer buffer would be cut wrongly by the casts below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("image data too large");
  int w = 0, h = 0, channels = 0;
  // The header tells the size: a tiny file can claim a huge picture, which
  // is refused before it is decoded.
  const auto* header = reinterpret_cast<const stbi_uc*>(bytes.data());
  // When the header can't be read, the full decode below runs anyway and supplies the reason for
  // the failure.
  if (stbi_info_from_memory(header, static_cast<int>(bytes.size()), &w, &h, &channels)) {
    const int64_t maxPixels = AssetLimits::Current().maxImagePixels;
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, which does not fit in an
    // int.
    if (int64_t{w} * h > maxPixels)
      return fail("image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " +
                  std::to_string(maxPixels) + " pixels");
  }
  // The last argument forces four channels, so a grey or RGB file also arrives as RGBA; `channels`
  // still tells what the file had.
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &w, &h, &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    return fail(std::string("not a decodable PNG or JPEG image (") + (reason ? reason : "unknown") + ")");
  }
  if (!ValidSize(w, h)) {
    // The buffer belongs to stb, so every way out after a successful decode has to free it.
    stbi_image_free(data);
    return fail("image too large");
  }
  Touch();
  width_ = w;
  height_ = h;
  size_t row = static_cast<size_t>(w) * 4;
  pixels_.resize(row * static_cast<size_t>(h));
  // stb decodes top row first, while pixels_ starts with the bottom row, so rows are copied in
  // reverse.
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels_.data() + static_cast<size_t>(y) * row, data + static_cast<size_t>(h - 1 - y) * row, row);
  stbi_image_free(data);
  return true;
}

// Neither logs nor adds the texture name to the reason, leaving the caller to put its own context
// in front.
std::shared_ptr<Texture> Texture::FromImage(std::string name, std::string_view bytes, std::string* error) {
  auto texture = std::make_shared<Texture>(0, 0, std::move(name));
  std::string why;
  if (!texture->Decode(bytes, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  return texture;
}

Rgba8 Texture::GetPixel(int x, int y) const {
  // Must come before the clamping, which would turn x into -1 for a width of 0. Otherwise outside
  // coordinates take the nearest edge: with width 4, x = -3 reads column 0 and x = 9 reads column
  // 3.
  if (width_ == 0 || height_ == 0) return Rgba8{0, 0, 0, 0};
  x = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
  y = y < 0 ? 0 : (y >= height_ ? height_ - 1 : y);
  // Four bytes per pixel, rows from the bottom: in a texture 4 wide, (1, 2) starts at byte (2 * 4
  // + 1) * 4 = 36.
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  return Rgba8{p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Rgba8 c) {
  // Unlike GetPixel, a coordinate outside is ignored, not clamped, and the revision stays the
  // same.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Touch();
  uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

std::vector<Rgba8> Texture::GetPixels32() const {
  std::vector<Rgba8> out(static_cast<size_t>(width_) * height_);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = Rgba8{pixels_[i * 4], pixels_[i * 4 + 1], pixels_[i * 4 + 2], pixels_[i * 4 + 3]};
  return out;
}

bool Texture::SetPixels32(const std::vector<Rgba8>& colors) {
  // The list must cover the whole texture exactly; any other length changes nothing.
  if (colors.size() != static_cast<size_t>(width_) * height_) return false;
  Touch();
  for (size_t i = 0; i < colors.size(); ++i) {
    pixels_[i * 4] = colors[i].r;
    pixels_[i * 4 + 1] = colors[i].g;
    pixels_[i * 4 + 2] = colors[i].b;
    pixels_[i * 4 + 3] = colors[i].a;
  }
  return true;
}

std::string Texture::EncodeToPNG() const {
  if (width_ == 0 || height_ == 0) return {};
  auto rows = TopDown(pixels_, width_, height_);
  std::string out;
  // The last argument is the row stride in bytes. An empty string stands for failure as well as
  // for an empty texture.
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, rows.data(), width_ * 4)) return {};
  return out;
}

std::string Texture::EncodeToJPG(int quality) const {
  if (width_ == 0 || height_ == 0) return {};
  auto rows = TopDown(pixels_, width_, height_);
  std::string out;
  // Clamped to 1 to 100, so 0 encodes as 1 and 250 as 100.
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, rows.data(), quality)) return {};
  return out;
}

// --- Sprite -----------------------------------------------------------------

std::optional<SpriteSettings> SpriteSettings::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<SpriteSettings> {
    if (error) *error = why;
    return std::nullopt;
  };
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  // A missing key counts as success and leaves `out` alone, so the caller's defaults survive. Only
  // a wrong type or length fails.
  auto numbers = [&](const char* key, size_t count, float* out) -> bool {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
      if (!(*it)[i].is_number()) return false;
      out[i] = (*it)[i].get<float>();
    }
    return true;
  };
  SpriteSettings s;
  for (auto& [key, value] : j.items()) {
    if (key != "rect" && key != "pivot" && key != "pixelsPerUnit" && key != "border")
      return fail("unknown key '" + key + "'");
    (void)value;
  }
  // `rect` has no default on purpose of use: it is read only when the key is present and `numbers`
  // has filled it.
  float rect[4], pivot[2] = {0.5f, 0.5f}, border[4] = {0, 0, 0, 0};
  if (!numbers("rect", 4, rect)) return fail("\"rect\" must be [x, y, width, height]");
  if (j.contains("rect")) s.rect = Rect{rect[0], rect[1], rect[2], rect[3]};
  if (!numbers("pivot", 2, pivot)) return fail("\"pivot\" must be [x, y]");
  s.pivot = {pivot[0], pivot[1]};
  if (!numbers("border", 4, border)) return fail("\"border\" must be [left, bottom, right, top]");
  s.border = {border[0], border[1], border[2], border[3]};
  if (j.contains("pixelsPerUnit")) {
    // Only the type is checked here; Create refuses values that aren't positive, since it also
    // gets settings that were never parsed.
    if (!j["pixelsPerUnit"].is_number()) return fail("\"pixelsPerUnit\" must be a number");
    s.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
  }
  return s;
}

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect r, Vector2 p, float ppu, Vector4 b)
    : Object(texture ? texture->name : std::string()),
      rect(r),
      pivot(p),
      pixelsPerUnit(ppu),
      border(b),
      texture_(std::move(texture)) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const SpriteSettings& s, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Sprite> {
    if (error) *error = "Sprite.Create: " + why;
    return nullptr;
  };
  if (IsNull(texture.get())) return fail("no texture");
  // Without a rect the sprite covers the whole texture.
  Rect rect = s.rect.value_or(Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())});
  // Written as a negated list of conditions so that a NaN, which fails every comparison, is
  // refused too. On a 64 x 32 texture, a rect at x = 40 with width 30 ends at 70 and does not fit.
  if (!(rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 && rect.xMax() <= texture->width() &&
        rect.yMax() <= texture->height()))
    return fail("rect " + RectText(rect) + " does not fit the " + std::to_string(texture->width()) + "x" +
                std::to_string(texture->height()) + " texture '" + texture->name + "'");
  if (!(s.pixelsPerUnit > 0)) return fail("pixelsPerUnit must be positive");
  const Vector4& b = s.border;
  // x and z are the left and right borders, y and w the bottom and top. Opposite borders may meet
  // but not overlap: 6 and 5 in a rect 10 wide add up to 11 and fail.
  if (b.x < 0 || b.y < 0 || b.z < 0 || b.w < 0 || b.x + b.z > rect.width || b.y + b.w > rect.height)
    return fail("border does not fit the rect " + RectText(rect));
  return std::make_shared<Sprite>(std::move(texture), rect, s.pivot, s.pixelsPerUnit, s.border);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                                       Vector4 border) {
  SpriteSettings s;
  s.rect = rect;
  s.pivot = pivot;
  s.pixelsPerUnit = pixelsPerUnit;
  s.border = border;
  // Runs the same checks as the settings overload, but logs the reason, as this signature has no
  // way to return it.
  std::string error;
  auto sprite = Create(std::move(texture), s, &error);
  if (!sprite) Log::Error(error);
  return sprite;
}

}  // namespace engine
