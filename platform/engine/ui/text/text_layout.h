#pragma once
// The result of laying a text out, in pixels relative to the rectangle's
// pivot (y up): four vertices per visible character (top-left, top-right,
// bottom-right, bottom-left) with uv0 into the font atlas; none for white
// space, line breaks or tags. Kept as one quad per character (a tenth of
// four full vertices) and read as vertices:
//
//   for (int i = 0; i < layout.vertexCount(); ++i) MeshVertex v = layout.vertex(i);
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/mesh/mesh_vertex.h"

namespace engine {

struct TextLineInfo {
  int startCharIdx = 0;  // codepoint index of the line's first character in the text
  float height = 0;      // without the line spacing
  float topY = 0;
};

// One per character of the text (codepoints, tags included) up to the end
// of the last line shown.
struct TextCharacterInfo {
  Vector2 cursorPos{};  // pen position at the line's top
  float charWidth = 0;  // advance; 0 for tags
  int line = -1;        // -1 for tags
};

struct TextLinkInfo {
  std::string id;
  std::string text;             // visible text inside the tag
  int firstCharacterIndex = 0;  // codepoint index in the text
  int characterCount = 0;       // visible characters (tags left out)
};

struct TextQuad {
  float left = 0, top = 0, right = 0, bottom = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // uv0 of the bottom-left and top-right corners
  Rgba8 color{};
};

struct TextLayout {
  std::vector<TextQuad> quads;
  std::vector<TextLineInfo> lines;
  std::vector<TextCharacterInfo> characters;
  std::vector<TextLinkInfo> links;
  // Characters up to the end of the last line shown, white space and tags
  // included: the text's length in codepoints when nothing is cut off.
  int visibleCharacterCount = 0;
  int lineCount() const { return static_cast<int>(lines.size()); }
  int quadCount() const { return static_cast<int>(quads.size()); }
  int vertexCount() const { return quadCount() * 4; }
  // Vertex i: corner i % 4 (top-left, top-right, bottom-right, bottom-left)
  // of quad i / 4; the default normal and tangent.
  MeshVertex vertex(int i) const {
    const TextQuad& q = quads[static_cast<size_t>(i / 4)];
    switch (i % 4) {
      case 0: return MeshVertex::At({q.left, q.top, 0}, q.color, {q.u0, q.v1});
      case 1: return MeshVertex::At({q.right, q.top, 0}, q.color, {q.u1, q.v1});
      case 2: return MeshVertex::At({q.right, q.bottom, 0}, q.color, {q.u1, q.v0});
      default: return MeshVertex::At({q.left, q.bottom, 0}, q.color, {q.u0, q.v0});
    }
  }
  float preferredWidth = 0;   // widest line without wrapping
  float preferredHeight = 0;  // all lines, wrapped, none cut off
  int fontSizeUsedForBestFit = 0;
  Rect bounds{};  // of the quads, when asked for
};

}  // namespace engine
