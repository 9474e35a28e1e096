#pragma once
// Draws emoji from a colour emoji font (colour bitmaps, as in Noto Color
// Emoji) into a square atlas of square cells, and writes the emoji table
// that EmojiText reads ("emoji.txt": code points, token, name, the cell's
// corner and size in texture units, cells from the bottom-left corner).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace devtools {

struct EmojiEntry {
  std::vector<char32_t> codePoints;  // one emoji: a character, or a flag's two regional indicators
  std::string token;                 // "[1]"
  std::string name;
};

// The demo's emoji, in atlas order.
const std::vector<EmojiEntry>& DemoEmoji();

struct EmojiAtlas {
  std::shared_ptr<engine::Texture> texture;
  std::string table;  // the text of "emoji.txt"
};

// Each emoji scaled (area average, aspect kept, centred) into a `cell`-pixel
// square; `columns` cells a row. Throws std::runtime_error naming the font
// and the emoji when the font cannot be read or lacks one.
EmojiAtlas MakeEmojiAtlas(const std::string& fontFile, const std::vector<EmojiEntry>& emoji, int cell, int columns);

}  // namespace devtools
