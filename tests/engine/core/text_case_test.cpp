// Names lower-cased by Unicode rules (expected values from Python's str.lower).
#include "engine/text_case.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCaseTest, LowerCasesEveryScriptAndKeepsWhatIsNoUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"Mail", "mail"},
      {"\xc3\x9c"
       "BERPOP",
       "\xc3\xbc"
       "berpop"},                                                                                // ÜBERPOP
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},                                                // ÉTÉ
      {"\xd0\x94\xd0\x9e\xd0\x9c", "\xd0\xb4\xd0\xbe\xd0\xbc"},                                  // ДОМ
      {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"},  // ΣΟΦΙΑ
      {"\xef\xbc\xa1\xef\xbc\xa2", "\xef\xbd\x81\xef\xbd\x82"},                                  // fullwidth ＡＢ
      {"\xe7\x8c\xab"
       "A",
       "\xe7\x8c\xab"
       "a"},  // 猫A: no case, kept
      {"A\xff"
       "B\xc3",
       "a\xff"
       "b\xc3"},  // stray bytes kept
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(engine::ToLowerUnicode(in), out) << in;
}

}  // namespace
