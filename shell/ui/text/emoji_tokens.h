#pragma once
// Emoji characters to bracketed tokens and back to atlas cells: the text an
// EmojiText stores holds tokens ("[12]"), which the layout lays out as
// ordinary glyphs; the visible index says which glyph quads start a token.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ui/text/emoji_table.h"

namespace engine {
struct TextCharacterInfo;
}

namespace shell {

// Walks the text in UTF-16 units, trying 4, 2 and 1 units (each only when
// that many remain) as emoji of the table; a hit becomes its token, any
// other unit stays. A flag (two regional indicators) matches as 4, an emoji
// beyond the basic plane as 2; a variation selector after one stays.
std::string ReplaceEmojiWithTokens(std::string_view text, const EmojiTable& table);

// The length of the token starting at byte `start` ("[" there, the first
// "]" after it, ASCII letters and digits between, a token of the table),
// with its cell in `info`; 0 when there is none.
int ReadEmojiToken(std::string_view text, size_t start, const EmojiTable& table, const EmojiInfo** info);

// A token at glyph quad `quad` of the layout.
struct EmojiAt {
  int quad = 0;
  EmojiInfo info;  // len: the token's length
};

// The tokens of `text` by the quad their "[" is drawn with, in order: one
// quad per character that is neither white space nor markup. What counts
// as markup is what the layout took as a tag (its character info on line
// -1), so a "<" that the layout shows as text counts as a glyph. Stops at
// the end of `characters` (what the layout shows).
void BuildEmojiVisibleIndex(std::string_view text, std::span<const engine::TextCharacterInfo> characters,
                            const EmojiTable& table, std::vector<EmojiAt>& out);

}  // namespace shell
