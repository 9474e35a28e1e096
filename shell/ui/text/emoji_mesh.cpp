#include "shell/ui/text/emoji_mesh.h"

#include <algorithm>
#include <array>

#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/text_layout.h"

namespace shell {

using engine::MeshVertex;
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

// Glyph quads [from, to) moved left by the repair.
void AddGlyphs(const TextQuad* quads, int from, int to, float unitsPerPixel, Repair& repair,
               engine::MeshBuilder& builder) {
  builder.AddQuads(static_cast<size_t>(to - from), [&](size_t i, const auto& add) {
    const TextQuad& q = quads[static_cast<size_t>(from) + i];
    repair.LineTest(q);
    const float l = (q.left - repair.now) * unitsPerPixel, r = (q.right - repair.now) * unitsPerPixel;
    const float t = q.top * unitsPerPixel, b = q.bottom * unitsPerPixel;
    add({l, t, 0}, q.color, {q.u0, q.v1});
    add({r, t, 0}, q.color, {q.u1, q.v1});
    add({r, b, 0}, q.color, {q.u1, q.v0});
    add({l, b, 0}, q.color, {q.u0, q.v0});
  });
}

// The token whose "[" is quad `q`: one square quad with its atlas cell.
void AddEmoji(const TextQuad* quads, int count, int q, const EmojiInfo& info, float unitsPerPixel, Repair& repair,
              engine::MeshBuilder& builder) {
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
  std::array<MeshVertex, 4> quad = {MeshVertex::At({l, b, 0}, first.color, {first.u0, first.v0}),
                                    MeshVertex::At({r, b, 0}, first.color, {first.u1, first.v0}),
                                    MeshVertex::At({r, t, 0}, first.color, {first.u1, first.v1}),
                                    MeshVertex::At({l, t, 0}, first.color, {first.u0, first.v1})};
  quad[0].uv1 = {x0, y0};
  quad[1].uv1 = {x1, y0};
  quad[2].uv1 = {x1, y1};
  quad[3].uv1 = {x0, y1};
  builder.AddQuad(quad);
  repair.now = after;
}

}  // namespace

void AddEmojiQuads(const engine::TextLayout& layout, std::span<const EmojiAt> emoji, float unitsPerPixel,
                   engine::MeshBuilder& builder) {
  const TextQuad* quads = layout.quads.data();
  const int count = layout.quadCount();
  if (count == 0) return;
  Repair repair;
  repair.lineBottom = quads[0].bottom;
  size_t next = 0;
  for (int q = 0; q < count;) {
    while (next < emoji.size() && emoji[next].quad < q) ++next;
    const int runEnd = next < emoji.size() ? std::min(emoji[next].quad, count) : count;
    if (runEnd > q) {
      AddGlyphs(quads, q, runEnd, unitsPerPixel, repair, builder);
      q = runEnd;
      continue;
    }
    const EmojiInfo& info = emoji[next++].info;
    AddEmoji(quads, count, q, info, unitsPerPixel, repair, builder);
    q += std::max(info.len, 1);
  }
}

void AddOffsetQuads(const engine::TextLayout& layout, float unitsPerPixel, Vector2 offset,
                    engine::MeshBuilder& builder) {
  const TextQuad* quads = layout.quads.data();
  builder.AddQuads(layout.quads.size(), [&](size_t i, const auto& add) {
    const TextQuad& q = quads[i];
    const float l = q.left * unitsPerPixel + offset.x, r = q.right * unitsPerPixel + offset.x;
    const float t = q.top * unitsPerPixel + offset.y, b = q.bottom * unitsPerPixel + offset.y;
    add({l, t, 0}, q.color, {q.u0, q.v1});
    add({r, t, 0}, q.color, {q.u1, q.v1});
    add({r, b, 0}, q.color, {q.u1, q.v0});
    add({l, b, 0}, q.color, {q.u0, q.v0});
  });
}

}  // namespace shell
