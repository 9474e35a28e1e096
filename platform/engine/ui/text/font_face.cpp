#include "engine/ui/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// One library for every face; faces are used on the main thread only.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    // A failed start is remembered as null, and Open then reports an error for each font.
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// FreeType gives these metrics in 64ths of a pixel: 864 becomes 13.5.
float FromFixed(FT_Pos v) { return static_cast<float>(v) / 64.f; }

}  // namespace

struct FontFace::Impl {
  FT_Face face = nullptr;
  int pixelSize = 0;
  hb_font_t* shaper = nullptr;  // made on first use, over the same FreeType face
  int shaperSize = 0;
  hb_buffer_t* buffer = nullptr;
  std::string_view bytes;  // the font file in memory, when opened from it
  std::string path;        // else the file it was opened from
  int index = 0;
  struct Shaping* shaping = nullptr;  // the file's, shared
};

// Pair kerning once shaped, per pixel size: ASCII pairs in a table (NaN:
// not known yet), the others by pair.
struct KerningPairs {
  std::vector<float> ascii = std::vector<float>(128 * 128, std::numeric_limits<float>::quiet_NaN());
  std::unordered_map<uint64_t, float> other;
  float* Find(char32_t a, char32_t b) {
    if (a < 128 && b < 128) {
      float& v = ascii[a * 128 + b];
      return v == v ? &v : nullptr;
    }
    auto it = other.find((static_cast<uint64_t>(a) << 32) | b);
    return it == other.end() ? nullptr : &it->second;
  }
  void Put(char32_t a, char32_t b, float v) {
    if (a < 128 && b < 128) ascii[a * 128 + b] = v;
    else other[(static_cast<uint64_t>(a) << 32) | b] = v;
  }
};

// HarfBuzz's view of a font file and the kerning shaped with it, shared by
// every face of that file (kerning is the file's, at each size).
struct Shaping {
  hb_face_t* face = nullptr;
  std::unordered_map<int, KerningPairs> pairs;
};

namespace {

// HarfBuzz's view of a font file (its tables checked and indexed once,
// which costs more than laying a long text out), kept for the process per
// distinct file: fonts loaded again, or from the same bytes, reuse it.
Shaping* ShapingFor(std::string_view bytes, const std::string& path, int index) {
  static auto* faces = new std::map<std::string, Shaping>();
  std::string key;
  if (!bytes.empty()) {
    // The size and the table directory (each table's checksum) name the file.
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < std::min<size_t>(bytes.size(), 4096); ++i)
      hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 1099511628211ull;
    key = "bytes:" + std::to_string(bytes.size()) + ":" + std::to_string(hash);
  } else {
    key = "file:" + path;
  }
  key += ":" + std::to_string(index);
  auto [it, added] = faces->try_emplace(key);
  if (added) {
    hb_blob_t* blob = !bytes.empty() ? hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                                      HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr)
                                     : hb_blob_create_from_file(path.c_str());
    it->second.face = hb_face_create(blob, static_cast<unsigned>(index));
    hb_blob_destroy(blob);
    hb_face_make_immutable(it->second.face);
  }
  return &it->second;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::Open(std::string_view bytes, const std::string& name, std::string* error,
                                         int index) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), index, &face) != 0) {
    if (error) *error = "Font '" + name + "': FreeType cannot read the font file";
    return nullptr;
  }
  auto out = Adopt(face, name, error);
  if (out) {
    out->impl_->bytes = bytes;
    out->impl_->index = index;
  }
  return out;
}

std::unique_ptr<FontFace> FontFace::OpenFile(const std::string& path, int index, const std::string& name,
                                             std::string* error) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), index, &face) != 0) {
    if (error) *error = "Font '" + name + "': FreeType cannot read " + path;
    return nullptr;
  }
  auto out = Adopt(face, name, error);
  if (out) {
    out->impl_->path = path;
    out->impl_->index = index;
  }
  return out;
}

std::unique_ptr<FontFace> FontFace::Adopt(void* opened, const std::string& name, std::string* error) {
  FT_Face face = static_cast<FT_Face>(opened);
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    if (error) *error = "Font '" + name + "': not a scalable font";
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  std::unique_ptr<FontFace> out(new FontFace());
  out->impl_ = new Impl();
  out->impl_->face = face;
  out->name_ = name;
  return out;
}

FontFace::~FontFace() {
  if (impl_) {
    if (impl_->buffer) hb_buffer_destroy(impl_->buffer);
    if (impl_->shaper) hb_font_destroy(impl_->shaper);
    if (impl_->face) FT_Done_Face(impl_->face);
  }
  delete impl_;
}

void FontFace::Kerning(const char32_t* codepoints, int count, int pixelSize, float* out) {
  for (int i = 0; i < count; ++i) out[i] = 0;
  if (count < 2) return;
  // Kerning adjusts pairs: a run whose pairs were all shaped before is
  // answered from them, as most runs of a text are.
  if (!impl_->shaping) impl_->shaping = ShapingFor(impl_->bytes, impl_->path, impl_->index);
  KerningPairs& pairs = impl_->shaping->pairs[pixelSize];
  bool known = true;
  for (int i = 0; i + 1 < count && known; ++i)
    if (const float* v = pairs.Find(codepoints[i], codepoints[i + 1])) out[i] = *v;
    else known = false;
  if (known) return;
  for (int i = 0; i < count; ++i) out[i] = 0;
  Shape(codepoints, count, pixelSize, out);
  for (int i = 0; i + 1 < count; ++i) pairs.Put(codepoints[i], codepoints[i + 1], out[i]);
}

void FontFace::Shape(const char32_t* codepoints, int count, int pixelSize, float* out) {
  if (!impl_->shaper) {
    // HarfBuzz's own OpenType functions read the font's tables through the
    // FreeType face: the kerning comes from the font, loading no glyph again.
    impl_->shaper = hb_font_create(impl_->shaping->face);
    impl_->buffer = hb_buffer_create();
  }
  if (impl_->shaperSize != pixelSize) {
    hb_font_set_scale(impl_->shaper, pixelSize * 64, pixelSize * 64);  // positions in 1/64 pixel
    impl_->shaperSize = pixelSize;
  }
  // Kerning only: every character keeps its own glyph, so its own quad.
  static const hb_feature_t kFeatures[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_buffer_t* buffer = impl_->buffer;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(codepoints), count, 0, count);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);  // lines are laid out left to right
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(impl_->shaper, buffer, kFeatures, static_cast<unsigned>(std::size(kFeatures)));
  unsigned glyphs = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &glyphs);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  if (glyphs != static_cast<unsigned>(count)) return;
  for (unsigned i = 0; i < glyphs; ++i)
    if (info[i].cluster != i) return;
  for (unsigned i = 0; i < glyphs; ++i) {
    const hb_position_t nominal = hb_font_get_glyph_h_advance(impl_->shaper, info[i].codepoint);
    out[i] = FromFixed(pos[i].x_advance - nominal);
  }
}

bool FontFace::HasGlyph(char32_t codepoint) const { return FT_Get_Char_Index(impl_->face, codepoint) != 0; }

void FontFace::SetSize(int pixelSize) {
  if (impl_->pixelSize == pixelSize) return;
  // A width of 0 tells FreeType to use the height for both. The clamp keeps the height from being
  // 0 too.
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(std::max(1, pixelSize)));
  impl_->pixelSize = pixelSize;
}

FaceLineMetrics FontFace::LineMetrics(int pixelSize) {
  SetSize(pixelSize);
  const FT_Size_Metrics& m = impl_->face->size->metrics;
  return {FromFixed(m.ascender), FromFixed(m.descender), FromFixed(m.height)};
}

bool FontFace::Render(char32_t codepoint, int pixelSize, FontStyle style, RenderedGlyph& out) {
  SetSize(pixelSize);
  FT_Face face = impl_->face;
  // A character the face lacks has index 0, the missing-glyph box. Embedded bitmaps are skipped
  // because the slant and emboldening below need an outline.
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codepoint), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  if (IsItalic(style)) FT_GlyphSlot_Oblique(face->glyph);
  if (IsBold(style)) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Read after the styling, since emboldening also widens the advance.
  out.advance = FromFixed(slot->advance.x);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int row = 0; row < out.height; ++row) {
    // Rows in FreeType's buffer are pitch bytes apart, which can be more than the width, so they
    // are copied one by one into a tightly packed bitmap.
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    if (out.width > 0) std::memcpy(out.coverage.data() + static_cast<size_t>(row) * out.width, src, out.width);
  }
  return true;
}

}  // namespace engine
