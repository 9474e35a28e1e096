// The emoji table: the file's line and column rules, the errors that stop
// reading (what came before stays), and the one shared table read from the
// built-in resource "emoji" once per process.
#include "shell/ui/text/emoji_table.h"

#include <gtest/gtest.h>

#include <string>

#include "emoji_fixture.h"

using shell::EmojiTable;

namespace {

TEST(EmojiTableRead, ReadsCellsAndCharactersAfterTheHeader) {
  EmojiTable table;
  std::string error;
  ASSERT_TRUE(table.Read(emojitest::kTable, "emoji", &error)) << error;
  ASSERT_EQ(table.index().size(), 5u);
  const shell::EmojiInfo* heart = table.Find("[2]");
  ASSERT_TRUE(heart);
  EXPECT_EQ(heart->x, 0.25f);
  EXPECT_EQ(heart->y, 0.f);
  EXPECT_EQ(heart->size, 0.25f);
  EXPECT_EQ(heart->len, 0);
  // Code points beyond the basic plane as surrogate pairs; a flag's two joined.
  ASSERT_TRUE(table.TokenFor(u"\U0001F600"));
  EXPECT_EQ(*table.TokenFor(u"\U0001F600"), "[12]");
  EXPECT_EQ(*table.TokenFor(u"\U0001F1FA\U0001F1F8"), "[us]");
  EXPECT_EQ(*table.TokenFor(u"\u263A"), "[smile]");
  EXPECT_FALSE(table.Find("unicode"));  // the header is no entry
}

TEST(EmojiTableRead, SplitsAtCarriageReturnsWhenThereAreAny) {
  struct Case {
    const char* text;
    size_t entries;
  } cases[] = {
      {"h\r\n1F600\t[1]\ta\t0\t0\t1\r\n2764\t[2]\tb\t0\t0\t1\r\n", 2},  // CR LF: the LF is dropped
      {"h\r1F600\t[1]\ta\t0\t0\t1\r2764\t[2]\tb\t0\t0\t1", 2},          // CR alone
      {"h\n1F600\t[1]\ta\t0\t0\t1\n2764\t[2]\tb\t0\t0\t1\n", 2},        // LF alone
      {"1F600\t[1]\ta\t0\t0\t1\n2764\t[2]\tb\t0\t0\t1", 1},      // the first line is the header, whatever it holds
      {"h\n\nno tab here\n2764\t[2]\tb\t0.5\t0.5\t0.125\n", 1},  // lines without a tab are skipped
      {"", 0},
  };
  for (const Case& c : cases) {
    EmojiTable table;
    std::string error;
    EXPECT_TRUE(table.Read(c.text, "emoji", &error)) << c.text << ": " << error;
    EXPECT_EQ(table.index().size(), c.entries) << c.text;
  }
  EmojiTable table;
  ASSERT_TRUE(table.Read("h\r\n2764\t[2]\tb\t0.5\t0.75\t0.125\r\n", "emoji", nullptr));
  EXPECT_EQ(table.Find("[2]")->y, 0.75f);
  EXPECT_EQ(table.Find("[2]")->size, 0.125f);  // no line feed left in the last column
}

TEST(EmojiTableRead, AMalformedLineOrADuplicateStopsTheReadKeepingWhatCameBefore) {
  const std::string good = "h\n1F600\t[1]\ta\t0\t0\t1\n";
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"2764\t[2]\tb\t0\t0", "Emoji table \"emoji\" line 3: fewer than six columns"},
      {"2764\t[1]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: the token [1] is listed twice"},
      {"1F600\t[3]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: the emoji 1F600 is listed twice"},
      {"27G4\t[2]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: \"27G4\" is not a hexadecimal code point"},
      {"1F1FA--1F1F8\t[2]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: \"\" is not a hexadecimal code point"},
      {"110000\t[2]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: \"110000\" is not a hexadecimal code point"},
      {"D800\t[2]\tb\t0\t0\t1", "Emoji table \"emoji\" line 3: \"D800\" is not a hexadecimal code point"},
      {"2764\t[2]\tb\t0,5\t0\t1", "Emoji table \"emoji\" line 3: x \"0,5\" is not a number"},
      {"2764\t[2]\tb\t0\t\t1", "Emoji table \"emoji\" line 3: y \"\" is not a number"},
      {"2764\t[2]\tb\t0\tnan\t1", "Emoji table \"emoji\" line 3: y \"nan\" is not a number"},
      {"2764\t[2]\tb\t0\t0\tbig\x01", "Emoji table \"emoji\" line 3: size \"big\\x01\" is not a number"},
  };
  for (const Case& c : cases) {
    EmojiTable table;
    std::string error;
    EXPECT_FALSE(table.Read(good + c.line + "\n2B50\t[4]\tc\t0\t0\t1\n", "emoji", &error)) << c.line;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(table.Find("[1]")) << c.line;   // before the bad line
    EXPECT_FALSE(table.Find("[4]")) << c.line;  // after it
    EXPECT_FALSE(table.Find("[2]")) << c.line;  // the bad line adds nothing
  }
}

class SharedEmojiTableTest : public emojitest::EmojiTest {
 protected:
  explicit SharedEmojiTableTest(const std::string& table = emojitest::kTable) : EmojiTest(table) {}
};

TEST_F(SharedEmojiTableTest, IsReadFromTheBuiltInResourceOnce) {
  const EmojiTable& table = EmojiTable::Shared();
  EXPECT_TRUE(table.Find("[12]"));
  package.Write("Resources/emoji.txt", "h\n2B50\t[4]\tc\t0\t0\t1\n");
  EXPECT_EQ(&EmojiTable::Shared(), &table);
  EXPECT_TRUE(EmojiTable::Shared().Find("[12]"));
  EXPECT_FALSE(EmojiTable::Shared().Find("[4]"));
  EXPECT_TRUE(log.texts().empty());
}

class MissingEmojiTableTest : public SharedEmojiTableTest {
 protected:
  MissingEmojiTableTest() : SharedEmojiTableTest("") {}
};

TEST_F(MissingEmojiTableTest, AMissingResourceIsOneErrorAndTheTableStaysEmpty) {
  EXPECT_TRUE(EmojiTable::Shared().index().empty());
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Emoji table: no built-in resource \"emoji\""});
  package.Write("Resources/emoji.txt", emojitest::kTable);  // too late: never read again
  EXPECT_TRUE(EmojiTable::Shared().index().empty());
  EXPECT_EQ(log.texts().size(), 1u);
}

class BrokenEmojiTableTest : public SharedEmojiTableTest {
 protected:
  BrokenEmojiTableTest() : SharedEmojiTableTest("h\n1F600\t[12]\ta\t0\t0\t1\n1F600\t[13]\tb\t0\t0\t1\n") {}
};

TEST_F(BrokenEmojiTableTest, AFailedReadLogsItsLineAndKeepsWhatItRead) {
  EXPECT_TRUE(EmojiTable::Shared().Find("[12]"));
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Emoji table \"emoji\" line 3: the emoji 1F600 is listed twice"});
  EXPECT_TRUE(EmojiTable::Shared().Find("[12]"));
  EXPECT_EQ(log.texts().size(), 1u);
}

}  // namespace
