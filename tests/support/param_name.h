#pragma once
// Names the cases of a parameterised suite, so that test names say what a
// case is and stay the same from build to build (a struct would print as
// its raw bytes, pointers included): INSTANTIATE_TEST_SUITE_P(Faults, Suite,
// Values(...), testsupport::ByName()).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

// Letters and digits kept, every other run of characters one '_'; "" becomes "empty".
inline std::string TestNamePart(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "empty" : out;
}

// A case by its position and its `name` field ("3_lua_x"): the position
// keeps names apart that differ only in punctuation.
struct ByName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return std::to_string(info.index) + "_" + TestNamePart(info.param.name);
  }
};

// A case that is a text by its position and that text.
struct ByText {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return std::to_string(info.index) + "_" + TestNamePart(info.param);
  }
};

}  // namespace testsupport
