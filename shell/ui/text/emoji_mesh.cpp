#include "shell/ui/text/emoji_mesh.h"

#include <algorithm>

#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/text_layout.h"

namespace shell {

using engine::TextQuad;
using engine::Vector2;

namespace {

// How far left the glyphs of the current line move (the width the tokens
// before them lost), what moves the next line (the wrapped part of a
// token), and the bottom of the line's first glyph: a glyph whose top lies
// below it has begun a new line.
struct Repair {
  float now = 0, pending = 0, lineBottom = 0;

  void LineTest(const TextQuad& q) {
    if (q.top < lineBottom) {
      lineBottom = q.bottom;
      now = pending;
      pending = 0;
    }
  }
};

// Glyph quad `q` moved left by the repair.
template <class Add>
void AddGlyph(const TextQuad& q, float unitsPerPixel, Repair& repair, const Add& add) {
  repair.LineTest(q);
  const float l = (q.left - repair.now) * unitsPerPixel, r = (q.right - repair.now) * unitsPerPixel;
  const float t = q.top * unitsPerPixel, b = q.bottom * unitsPerPixel;
  add({l, t, 0}, q.color, {q.u0, q.v1});
  add({r, t, 0}, q.color, {q.u1, q.v1});
  add({r, b, 0}, q.color, {q.u1, q.v0});
  add({l, b, 0}, q.color, {q.u0, q.v0});
}

// The token whose "[" is quad `q`: one square quad with its atlas cell.
template <class Add>
void AddEmoji(const TextQuad* quads, int count, int q, const EmojiInfo& info, float unitsPerPixel, Repair& repair,
              const Add& add) {
  const TextQuad& first = quads[q];
  // As wide as the glyph is high: the left edge, top and bottom stay.
  const float d = (first.right - first.left) - (first.top - first.bottom);
  const float right = first.right - d;
  repair.LineTest(first);
  // The token's last glyph still on its line: the glyphs after it move
  // left by what lies between its right edge and the square's.
  float after = repair.now;
  int wrapped = -1;
  for (int m = info.len - 1; m >= 1; --m) {
    if (q + m >= count) continue;
    const TextQuad& glyph = quads[q + m];
    if (glyph.top >= first.bottom) {
      after = repair.now + (glyph.right - right);
      break;
    }
    wrapped = q + m;
  }
  if (wrapped >= 0 && q + info.len < count) repair.pending = quads[q + info.len].left - quads[wrapped].left;

  const float l = (first.left - repair.now) * unitsPerPixel, r = (right - repair.now) * unitsPerPixel;
  const float t = first.top * unitsPerPixel, b = first.bottom * unitsPerPixel;
  // The cell inset by a 64th of its size on each side, so that nearest
  // sampling never reaches the next cell.
  const float inset = info.size * 0.03125f * 0.5f;
  const float x0 = info.x + inset, x1 = info.x + info.size - inset;
  const float y0 = info.y + inset, y1 = info.y + info.size - inset;
  add({l, b, 0}, first.color, {first.u0, first.v0}, Vector2{x0, y0});
  add({r, b, 0}, first.color, {first.u1, first.v0}, Vector2{x1, y0});
  add({r, t, 0}, first.color, {first.u1, first.v1}, Vector2{x1, y1});
  add({l, t, 0}, first.color, {first.u0, first.v1}, Vector2{x0, y1});
  repair.now = after;
}

}  // namespace

void AddEmojiQuads(const engine::TextLayout& layout, std::span<const EmojiAt> emoji, float unitsPerPixel,
                   engine::MeshBuilder& builder) {
  const TextQuad* quads = layout.quads.data();
  const int count = layout.quadCount();
  if (count == 0) return;
  // One quad per glyph, the token's other glyphs left out.
  int total = count;
  for (const EmojiAt& e : emoji)
    if (e.quad >= 0 && e.quad < count) total -= std::min(std::max(e.info.len, 1), count - e.quad) - 1;
  Repair repair;
  repair.lineBottom = quads[0].bottom;
  size_t next = 0;
  // The quad of the next token (past the end when there is none), so that
  // a glyph costs one comparison.
  auto nextToken = [&](int from) {
    while (next < emoji.size() && emoji[next].quad < from) ++next;
    return next < emoji.size() ? emoji[next].quad : count;
  };
  int q = 0, token = nextToken(0);
  builder.AddQuads(static_cast<size_t>(total), [&](size_t, const auto& add) {
    if (q != token) {
      AddGlyph(quads[q], unitsPerPixel, repair, add);
      ++q;
      return;
    }
    const EmojiInfo& info = emoji[next].info;
    AddEmoji(quads, count, q, info, unitsPerPixel, repair, add);
    q += std::max(info.len, 1);
    token = nextToken(q);
  });
}

void AddEmojiTextQuads(std::string_view text, const engine::TextLayout& layout, const EmojiTable& table,
                       float unitsPerPixel, engine::MeshBuilder& builder, EmojiMeshScratch& scratch) {
  BuildEmojiVisibleIndex(text, layout.characters, table, scratch.emoji);
  AddEmojiQuads(layout, scratch.emoji, unitsPerPixel, builder);
}

}  // namespace shell
