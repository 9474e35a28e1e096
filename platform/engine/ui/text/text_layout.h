#pragma once
// The result of laying a text out, in pixels relative to the rectangle's
// pivot (y up): four vertices per visible character (top-left, top-right,
// bottom-right, bottom-left) with uv0 into the font atlas; none for white
// space, line breaks or tags.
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
  std::string text;  // visible text inside the tag
  int firstCharacterIndex = 0;  // codepoint index in the text
  int characterCount = 0;       // visible characters (tags left out)
};

struct TextLayout {
  std::vector<MeshVertex> vertices;
  std::vector<TextLineInfo> lines;
  std::vector<TextCharacterInfo> characters;
  std::vector<TextLinkInfo> links;
  // Characters up to the end of the last line shown, white space and tags
  // included: the text's length in codepoints when nothing is cut off.
  int characterCountVisible = 0;
  int lineCount() const { return static_cast<int>(lines.size()); }
  int quadCount() const { return static_cast<int>(vertices.size() / 4); }
  float preferredWidth = 0;   // widest line without wrapping
  float preferredHeight = 0;  // all lines, wrapped, none cut off
  int fontSizeUsedForBestFit = 0;
  Rect bounds{};  // of the quads, when asked for
};

}  // namespace engine
