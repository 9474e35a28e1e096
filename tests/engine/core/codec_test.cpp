// The shared codecs: hex, the base64 variants and percent-decoding.
#include "engine/codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace engine;

namespace {

// Holds each byte value once, including zero and those above 127, to catch code that stops at a
// zero byte or mishandles signed chars.
const std::string kAllBytes = [] {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}();

TEST(CodecTest, HexEncodesEveryByteInEitherCase) {
  EXPECT_EQ(codec::HexEncode(""), "");
  EXPECT_EQ(codec::HexEncode(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(codec::HexEncode(std::string("\x00\x0f\xa5\xff", 4), true), "000FA5FF");
  const std::string hex = codec::HexEncode(kAllBytes);
  // Two digits for each of 256 bytes give 512, so the last four bytes start at digit 504.
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(504), "fcfdfeff");
  EXPECT_EQ(codec::HexDecode(hex), kAllBytes);
}

TEST(CodecTest, HexDecodeRefusesOddLengthsAndNonDigits) {
  EXPECT_EQ(codec::HexDecode(""), std::string());
  EXPECT_EQ(codec::HexDecode("A5fF"), std::string("\xa5\xff"));
  // The sign, the leading space and the "0x" are things a general number parser would let through.
  for (const char* bad : {"a", "abc", "0g", "zz", " 0", "0x00", "-1"})
    EXPECT_EQ(codec::HexDecode(bad), std::nullopt) << bad;
}

struct Base64Case {
  std::string bytes, standard, urlUnpadded;
};

// One leftover byte gives two characters and two pads, two bytes give three and one. The bytes fb
// ff split into the six-bit values 62, 63 and 60, so they show both characters in which the
// alphabets differ.
TEST(CodecTest, Base64EncodesThePaddingCases) {
  const Base64Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"\xfb\xff", "+/8=", "-_8"},
      {"\xfb\xef\xbe", "++++", "----"},
      {"\xff\xff\xff", "////", "____"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec::Base64Encode(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(codec::Base64UrlEncode(c.bytes), c.urlUnpadded) << c.standard;
    EXPECT_EQ(codec::Base64Decode(c.standard), c.bytes) << c.standard;
    EXPECT_EQ(codec::Base64UrlDecode(c.urlUnpadded), c.bytes) << c.urlUnpadded;
  }
  EXPECT_EQ(codec::Base64UrlEncode("\xfb\xff", true), "-_8=");
  EXPECT_EQ(codec::Base64UrlDecode("-_8="), std::string("\xfb\xff"));
  EXPECT_EQ(codec::Base64Decode(codec::Base64Encode(kAllBytes)), kAllBytes);
  EXPECT_EQ(codec::Base64UrlDecode(codec::Base64UrlEncode(kAllBytes)), kAllBytes);
}

// A single leftover character, as in "Zm9vY", carries six bits and cannot make a byte. The
// URL-safe form may omit padding, but padding that is given must be complete: "-_8=" decodes,
// "Zg=" does not.
TEST(CodecTest, Base64DecodersRefuseWhatTheirAlphabetDoesNotHold) {
  // Standard: whole groups, padding only at the end, no other alphabet.
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9v\n", " Zm9v", "-_8=", "Zm9v!"})
    EXPECT_EQ(codec::Base64Decode(bad), std::nullopt) << bad;
  // URL-safe: padding optional, but no standard characters and no impossible length.
  for (const char* bad : {"Z", "Zm9vY", "+/8=", "+/8", "Zg=", "Z===", "Zm 9v"})
    EXPECT_EQ(codec::Base64UrlDecode(bad), std::nullopt) << bad;
}

TEST(CodecTest, PercentDecodeKeepsWhatIsNoEscape) {
  struct Case {
    const char* in;
    bool plusIsSpace;
    std::string out;
  };
  // An escaped plus stays a plus even where a bare one means space. In "%%41" the first percent
  // has no two hex digits after it, so it is kept and decoding resumes at the next character,
  // giving "%A".
  const Case cases[] = {
      {"", true, ""},
      {"a+b%20c", true, "a b c"},
      {"a+b%20c", false, "a+b c"},
      {"%2b%2B", true, "++"},
      {"%e4%BD%a0", false, "\xe4\xbd\xa0"},
      {"%00", false, std::string(1, '\0')},
      {"100%", false, "100%"},
      {"%4", false, "%4"},
      {"%G1%1G", false, "%G1%1G"},
      {"%%41", false, "%A"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::PercentDecode(c.in, c.plusIsSpace), c.out) << c.in;
}

}  // namespace
