// Emoji characters become the table's tokens, by UTF-16 units (4, then 2,
// then 1); tokens are read back only when well formed and listed.
#include "shell/ui/text/emoji_tokens.h"

#include <gtest/gtest.h>

#include "emoji_fixture.h"

namespace {

shell::EmojiTable Table() {
  shell::EmojiTable table;
  EXPECT_TRUE(table.Read(emojitest::kTable, "emoji", nullptr));
  return table;
}

TEST(EmojiTokens, EmojiCharactersBecomeTheirTokens) {
  const shell::EmojiTable table = Table();
  struct Case {
    const char* input;
    const char* stored;
  } cases[] = {
      {"\U0001F600", "[12]"},  // beyond the basic plane: two units
      {"ab \U0001F600cd", "ab [12]cd"},
      {"\U0001F1FA\U0001F1F8!", "[us]!"},  // a flag: four units, before its first letter alone
      {"\U0001F1FA!", "[u]!"},
      {"\u263A\u263A", "[smile][smile]"},                  // one unit
      {"\u2764\uFE0F", "[2]\uFE0F"},                       // the variation selector stays
      {"\U0001F601 and \u00e9", "\U0001F601 and \u00e9"},  // not in the table
      {"[12] typed", "[12] typed"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::ReplaceEmojiWithTokens(c.input, table), c.stored) << c.input;
  // A malformed byte reads as U+FFFD, as the layout reads it.
  EXPECT_EQ(shell::ReplaceEmojiWithTokens("a\xff\U0001F600", table), "a\uFFFD[12]");
}

TEST(EmojiTokens, OnlyAWellFormedListedTokenIsRead) {
  const shell::EmojiTable table = Table();
  struct Case {
    const char* text;
    size_t start;
    int length;
  } cases[] = {
      {"[12]", 0, 4},  {"x[12]y", 1, 4}, {"[smile]", 0, 7}, {"[]", 0, 0},     {"[1 2]", 0, 0},
      {"[12", 0, 0},   {"[nope]", 0, 0}, {"[1[12]", 0, 0},  {"[1[12]", 2, 4}, {"[<b>12]", 0, 0},
      {"x[12]", 0, 0}, {"[12]", 4, 0},   {"[US]", 0, 0},  // tokens match case
  };
  for (const Case& c : cases) {
    const std::string_view text = c.text;
    const shell::EmojiInfo* info = nullptr;
    EXPECT_EQ(shell::ReadEmojiToken(text, c.start, table, &info), c.length) << c.text << " at " << c.start;
    if (c.length) {
      EXPECT_EQ(info, table.Find(std::string(c.text).substr(c.start, static_cast<size_t>(c.length))));
    }
  }
}

}  // namespace
