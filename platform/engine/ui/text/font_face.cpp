#include "engine/ui/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// One library for every face; faces are used on the main thread only.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

float FromFixed(FT_Pos v) { return static_cast<float>(v) / 64.f; }

}  // namespace

struct FontFace::Impl {
  FT_Face face = nullptr;
  int pixelSize = 0;
};

std::unique_ptr<FontFace> FontFace::Open(std::string_view bytes, const std::string& name, std::string* error,
                                         int index) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), index, &face) != 0) {
    if (error) *error = "Font '" + name + "': FreeType cannot read the font file";
    return nullptr;
  }
  return Adopt(face, name, error);
}

std::unique_ptr<FontFace> FontFace::OpenFile(const std::string& path, int index, const std::string& name,
                                             std::string* error) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), index, &face) != 0) {
    if (error) *error = "Font '" + name + "': FreeType cannot read " + path;
    return nullptr;
  }
  return Adopt(face, name, error);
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
  out->impl_ = new Impl{face, 0};
  out->name_ = name;
  return out;
}

FontFace::~FontFace() {
  if (impl_ && impl_->face) FT_Done_Face(impl_->face);
  delete impl_;
}

bool FontFace::HasGlyph(char32_t codepoint) const { return FT_Get_Char_Index(impl_->face, codepoint) != 0; }

void FontFace::SetSize(int pixelSize) {
  if (impl_->pixelSize == pixelSize) return;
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
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codepoint), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  if (IsItalic(style)) FT_GlyphSlot_Oblique(face->glyph);
  if (IsBold(style)) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.advance = FromFixed(slot->advance.x);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int row = 0; row < out.height; ++row) {
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    if (out.width > 0) std::memcpy(out.coverage.data() + static_cast<size_t>(row) * out.width, src, out.width);
  }
  return true;
}

}  // namespace engine
