#pragma once
// Helpers of the asset tests: images encoded by stb directly (rows top-down,
// as image files store them), zip archives, hand-built WAV files.
#include <stb/stb_image_write.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/zip_archive.h"

namespace assettest {

inline void Append(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// w x h RGBA image whose pixel at column x of the TOP row y (file order) is
// {x*40, y*40, 200, 255 - x}.
inline std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.insert(p.end(),
               {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 200, static_cast<uint8_t>(255 - x)});
  return p;
}

inline std::string Png(int w, int h) {
  auto p = Pattern(w, h);
  std::string out;
  stbi_write_png_to_func(Append, &out, w, h, 4, p.data(), w * 4);
  return out;
}

inline std::string Jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> p;
  for (int i = 0; i < w * h; ++i) p.insert(p.end(), {r, g, b});
  std::string out;
  stbi_write_jpg_to_func(Append, &out, w, h, 3, p.data(), 95);
  return out;
}

inline std::string Zip(const std::map<std::string, std::string>& entries) {
  return *engine::zipio::WriteZip(entries, nullptr);
}

inline std::string U16(uint32_t v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xffff) + U16(v >> 16); }

inline std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
  std::string c = id + U32(static_cast<uint32_t>(body.size())) + body;
  if (pad && body.size() % 2) c.push_back('\0');
  return c;
}

inline std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}

inline std::string Riff(const std::string& chunks) {
  return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

}  // namespace assettest
