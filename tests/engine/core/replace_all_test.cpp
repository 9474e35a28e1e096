// Text substitution: every occurrence, left to right, never rescanning what went in.
#include "engine/replace_all.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "aaa" with "a" to "aa" gives six letters: each original is replaced once, and scanning the
// inserted text again would never end. An empty search text changes nothing, and an empty
// replacement deletes the matches.
TEST(ReplaceAllTest, ReplacesEveryOccurrenceWithoutRescanningWhatItInserts) {
  struct Case {
    const char *text, *from, *to, *expected;
  };
  for (const Case& c : {Case{"{0} and {0}", "{0}", "Ann", "Ann and Ann"}, Case{"aaa", "a", "aa", "aaaaaa"},
                        Case{"abc", "x", "y", "abc"}, Case{"abab", "ab", "", ""}, Case{"abc", "", "y", "abc"},
                        Case{"a+b+", "+", "%2B", "a%2Bb%2B"}, Case{"", "a", "b", ""}})
    EXPECT_EQ(engine::ReplaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
}

}  // namespace
