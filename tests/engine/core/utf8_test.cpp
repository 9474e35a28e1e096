// The one UTF-8 reader, held against the C library's own decoder (iconv).
#include "engine/utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

using namespace engine;

namespace {

// glibc's converter refuses what is not UTF-8.
bool IconvAccepts(const std::string& bytes) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  // iconv wants a writable pointer and moves it forward as it reads, so it works on a copy.
  std::string in = bytes;
  // A byte yields at most one code point of four bytes, so the output cannot run full and make
  // valid input look refused. Three bytes of input, for example, get 16 bytes of room.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv returns -1 for a malformed sequence and also for one cut short at the end. The bytes
  // left over are checked as well, so success means that the whole input was read.
  return rc != static_cast<size_t>(-1) && inLeft == 0;
}

struct Case {
  const char* name;
  std::string bytes;
  std::u32string decoded;
};

// Each byte that fits no sequence gives its own U+FFFD: the three bytes of the encoded surrogate
// become three replacements, not one. After a bad byte reading goes on with the next, so the
// newline behind a lone lead survives.
TEST(Utf8Test, ReadsWellFormedTextAndOneReplacementPerBadByte) {
  const Case cases[] = {
      {"ASCII", "ab", U"ab"},
      {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
      {"the last code point", "\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
      {"overlong slash", "\xc0\xaf", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "a\xe2\x82", U"a\uFFFD\uFFFD"},
      {"a lone continuation", "\x80z", U"\uFFFDz"},
      {"a lead before ASCII", "\xc3\n", U"\uFFFD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::Decode(c.bytes), c.decoded);
    EXPECT_EQ(utf8::CountCodePoints(c.bytes), c.decoded.size());
    // None of the inputs encodes U+FFFD itself, so finding one in the expected text means that the
    // bytes are malformed. A case with a genuine U+FFFD would break this rule.
    const bool valid = c.decoded.find(utf8::kReplacement) == std::u32string::npos;
    EXPECT_EQ(utf8::IsValid(c.bytes), valid);
    EXPECT_EQ(IconvAccepts(c.bytes), valid);
    std::string again;
    // Encoding the expected code points gives the repaired text that ToValid must produce: the two
    // bytes of the overlong slash become two replacements, six bytes in all.
    for (char32_t cp : c.decoded) utf8::Append(cp, again);
    EXPECT_EQ(utf8::ToValid(c.bytes), again);
    if (valid) {
      EXPECT_EQ(again, c.bytes);
    }
  }
}

TEST(Utf8Test, AgreesWithIconvOnRandomBytes) {
  // The seed is fixed, so each run tests the same strings and a failure can be repeated.
  std::mt19937 random(23);
  // Bytes drawn mostly from the lead and continuation ranges, where the rules are.
  const unsigned char pool[] = {'a',  0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                                0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Lengths run from 1 to 6, enough for a full four-byte sequence with neighbours.
    const int length = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(utf8::IsValid(bytes), IconvAccepts(bytes)) << testing::PrintToString(bytes);
    ASSERT_TRUE(utf8::IsValid(utf8::ToValid(bytes)));
  }
}

TEST(Utf8Test, AppendWritesAReplacementForWhatIsNoCodePoint) {
  // The first and last surrogate, and the first value past the Unicode range.
  for (char32_t bad : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000)}) {
    std::string out;
    utf8::Append(bad, out);
    EXPECT_EQ(out, "\xef\xbf\xbd");
  }
}

TEST(Utf8Test, OffsetsCountCodePoints) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac!";
  EXPECT_EQ(utf8::OffsetOf(text, 0), 0u);
  // The characters start at bytes 0, 1, 3 and 6, so two code points end at byte 3. Index 9 lies
  // past the four characters and gives the text's size, 7.
  EXPECT_EQ(utf8::OffsetOf(text, 2), 3u);
  EXPECT_EQ(utf8::OffsetOf(text, 3), 6u);
  EXPECT_EQ(utf8::OffsetOf(text, 9), text.size());
}

}  // namespace
