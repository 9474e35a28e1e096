// Values from outside in a log line: control characters escaped, long ones
// cut with their length, everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

using engine::Log::Value;

TEST(LogValueTest, ControlCharactersCannotStartALine) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"login", "login"},
      {"", ""},
      {"a\r\n[error] forged", "a\\x0d\\x0a[error] forged"},
      {"tab\there", "tab\\x09here"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2Jclear", "\\x1b[2Jclear"},
      {"del\x7f", "del\\x7f"},
      {"next\xc2\x85line", "next\\u0085line"},                         // U+0085, a line break to some terminals
      {"Zo\xc3\xab \xe5\xad\x97 \\n", "Zo\xc3\xab \xe5\xad\x97 \\n"},  // text and a backslash stay
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                                // U+00A0 is no control character
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.out) << c.in;
}

TEST(LogValueTest, ALongValueIsCutWithItsLength) {
  const std::string big(20 * 1000 * 1000, 'p');
  const std::string logged = Value(big);
  EXPECT_EQ(logged, std::string(engine::Log::kMaxValueBytes, 'p') + "... (20000000 bytes)");
  EXPECT_EQ(Value("abcdef", 6), "abcdef");
  EXPECT_EQ(Value("abcdefg", 6), "abcdef... (7 bytes)");
  // Never inside a character: "字" is three bytes.
  EXPECT_EQ(Value("ab\xe5\xad\x97", 4), "ab... (5 bytes)");
  EXPECT_EQ(Value("\n\n\n", 2), "\\x0a\\x0a... (3 bytes)");
}
