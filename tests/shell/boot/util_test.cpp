// Hashing, encodings, time formatting, number conversion and tree lookups.
#include "shell/common/util.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "engine/log.h"
#include "support/test_player.h"

using shell::Loose;
using shell::Util;

// The three digests differ in form: md5 is lower case, sha256 is upper case, and userIdHash is the
// same SHA-256 in lower case, split into groups of eight digits between angle brackets.
TEST(UtilHashing, DigestsInTheirCase) {
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Util::sha256("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(Util::userIdHash("abc"), "<ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 96177a9c b410ff61 f20015ad>");
}

// A SHA-256 digest has 64 hex digits whatever the input length. That makes 8 groups with 7 spaces
// between them, and with the two brackets 64 + 7 + 2 = 73 characters.
TEST(UtilHashing, UserIdHashShape) {
  for (const char* input : {"", "player_1", "a much longer identifier than usual"}) {
    const std::string h = Util::userIdHash(input);
    EXPECT_EQ(h.size(), 73u);
    EXPECT_EQ(h.front(), '<');
    EXPECT_EQ(h.back(), '>');
    EXPECT_EQ(std::count(h.begin(), h.end(), ' '), 7);
  }
}

TEST(UtilHashing, Md5fileStreamsAndFailsLoudly) {
  testsupport::TempDir dir;
  // The size is 786449 bytes, an odd number, so with an even chunk size the last read is a partial
  // one.
  std::string big(3 * (1 << 18) + 17, 'x');  // spans several read chunks
  const std::string path = dir.Write("big.bin", big);
  EXPECT_EQ(Util::md5file(path), Util::md5(big));
  EXPECT_EQ(Util::md5file(dir.Write("empty", "")), Util::md5(""));
  try {
    Util::md5file(dir.str() + "/missing");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // reason after it open.
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
  }
}

TEST(UtilEncoding, Base64EncodeIsUrlSafeWithoutPadding) {
  EXPECT_EQ(Util::base64Encode("ab?"), "YWI_");
  // The bytes FB FF split into the six-bit values 62, 63 and 60. The standard alphabet would give
  // "+/8="; here 62 and 63 become "-" and "_", and the padding is dropped.
  EXPECT_EQ(Util::base64Encode("\xfb\xff"), "-_8");
  EXPECT_EQ(Util::base64Encode("A"), "QQ");
  EXPECT_EQ(Util::base64Encode(""), "");
}

// Decoding reads the standard alphabet with padding, unlike the encoder's output: "ab?" encodes to
// "YWI_" but is decoded from "YWI/". A length of zero, one past the end of the text, or the 3 of
// "QQ=" gives no value.
TEST(UtilEncoding, Base64DecodeLengthRules) {
  struct Case {
    const char* in;
    int length;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"QQ==", 4, std::string("A")},
      {"QQ=", 3, std::nullopt},
      {"", 0, std::nullopt},
      {"YWI/", 4, std::string("ab?")},
      {"YWI/QQ==", 4, std::string("ab?")},  // only the first inputLength characters
      {"YWJj", 8, std::nullopt},            // longer than the text
      {"YW-_", 4, std::nullopt},            // outside the standard alphabet
      {"QUJD", 4, std::string("ABC")},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::base64Decode(c.in, c.length), c.out) << c.in << " " << c.length;
}

TEST(UtilTime, LosAngelesFormatIsFixedEightHoursBehind) {
  EXPECT_EQ(Util::FormatTimestampYMDHMSLosAngeles(0), "12-31-1969     16:00:00");
  // This timestamp is 10:40:00 UTC on 22 December 2025, and eight hours less gives 02:40:00. In
  // the line above, the same shift moves zero back into the previous year.
  EXPECT_EQ(Util::FormatTimestampYMDHMSLosAngeles(1766400000), "12-22-2025     02:40:00");
}

using UtilClockTest = testsupport::PlayerTest;

TEST_F(UtilClockTest, GetTimeReadsTheEngineClock) {
  clock().SetUtcMillis(1'700'000'000'123);
  EXPECT_EQ(Util::GetTime(), 1'700'000'000'123);
  // Half a second of engine time adds 500 milliseconds: 123 becomes 623.
  Step(0.5f);
  EXPECT_EQ(Util::GetTime(), 1'700'000'000'623);
}

TEST(UtilNumbers, RoundingTiesToEven) {
  struct Case {
    Loose in;
    int32_t asInt;
  };
  // Loose carries a number, text, a bool or nothing. Text may have spaces around it: " 3.5 " is
  // read as 3.5, and the tie goes to 4. Nothing, text that is no number, and 1e12, which does not
  // fit 32 bits, give 0.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {2.4, 2},
      {std::string("7"), 7},
      {std::string(" 3.5 "), 4},
      {true, 1},
      {std::monostate{}, 0},
      {std::string("abc"), 0},
      {1e12, 0},
      {int64_t{42}, 42},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.asInt);
  // The value that Int turned into 0 fits 64 bits and comes through whole.
  EXPECT_EQ(Util::Long(1e12), 1'000'000'000'000);
  EXPECT_FLOAT_EQ(Util::Float(std::string("3.14159")), 3.14f);
  EXPECT_FLOAT_EQ(Util::Float(2.675), 2.67f);  // 2.675 is just below that in single precision
  EXPECT_FLOAT_EQ(Util::Float(0.125), 0.12f);  // an exact tie goes to even
  EXPECT_FLOAT_EQ(Util::Float(std::monostate{}), 0.f);
}

TEST(UtilNumbers, RandomStaysInRange) {
  // Random values need many draws before a wrong bound is likely to show. The integer form may
  // give 3, 4 or 5 but not 6; the float form may reach its upper bound.
  for (int i = 0; i < 200; ++i) {
    const int r = Util::Random(3, 6);
    EXPECT_GE(r, 3);
    EXPECT_LT(r, 6);
    const float f = Util::Random(0.5f, 0.75f);
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 0.75f);
  }
  // Equal bounds leave nothing to draw from, and the result is the lower bound.
  EXPECT_EQ(Util::Random(5, 5), 5);
}

TEST(UtilText, UidAndSubscript) {
  // Uid is the text after the last underscore: the whole text when there is none, and empty when
  // the underscore ends it.
  EXPECT_EQ(Util::Uid("player_12_345"), "345");
  EXPECT_EQ(Util::Uid("345"), "345");
  EXPECT_EQ(Util::Uid("ends_"), "");
  EXPECT_EQ(Util::GetSubscriptsStar("x"), "x\v*");
}

TEST(UtilPaths, ParentDirAndFileText) {
  testsupport::TempDir dir;
  dir.Write("a/b/c/file.txt", "hello");
  const std::string c = dir.str() + "/a/b/c";
  // The level counts steps upwards, so 0 gives the folder itself. A slash at the end is not a
  // level of its own: from a/b/c/ one step leads to a/b.
  EXPECT_EQ(Util::GetParentDir(c, 0), c);
  EXPECT_EQ(Util::GetParentDir(c, 2), dir.str() + "/a");
  EXPECT_EQ(Util::GetParentDir(c + "/", 1), dir.str() + "/a/b");
  EXPECT_EQ(Util::GetParentDir(dir.str() + "/missing", 1), std::nullopt);
  EXPECT_EQ(Util::GetFileText(c + "/file.txt"), "hello");
  // A file that cannot be read gives the same empty text as an empty file, so callers cannot tell
  // the two apart.
  EXPECT_EQ(Util::GetFileText(c + "/none.txt"), "");
}

TEST(UtilPaths, ParentDirStopsAtTheRootAndHugeLevelsCostNothing) {
  testsupport::TempDir dir;
  dir.Write("a/b/file.txt", "x");
  const std::string b = dir.str() + "/a/b";
  // Climbing past the root stays at the root, whereas a negative level gives no value.
  EXPECT_EQ(Util::GetParentDir(b, 1000), "/");
  // Used to build a path of two billion "../" (gigabytes) before normalising it.
  EXPECT_EQ(Util::GetParentDir(b, std::numeric_limits<int>::max()), "/");
  EXPECT_EQ(Util::GetParentDir("/", 3), "/");
  EXPECT_EQ(Util::GetParentDir(b, -1), std::nullopt);
}

TEST(UtilPaths, ATextWithANulByteNamesNoFile) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("secret.txt", "secret");
  // The system calls would see only the part before the NUL: the folder, or the file.
  const std::string viaFolder = dir.str() + std::string("\0/../x", 7);
  const std::string viaFile = file + std::string("\0.png", 5);
  // Each function refuses in its own way: GetParentDir gives no value, GetFileText gives empty
  // text and md5file throws.
  EXPECT_EQ(Util::GetParentDir(viaFolder, 0), std::nullopt);
  EXPECT_EQ(Util::GetFileText(viaFile), "");
  try {
    Util::md5file(viaFile);
    ADD_FAILURE() << "md5file read a path with a NUL byte";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "md5file() fail, error:the path contains a NUL byte");
  }
}

using UtilTreeTest = testsupport::PlayerTest;

TEST_F(UtilTreeTest, ChildPeerAndClearChild) {
  using engine::SceneObject;
  auto* root = SceneObject::Create("root");
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b");
  a->transform()->SetParent(root->transform());
  b->transform()->SetParent(a->transform());
  EXPECT_EQ(Util::Child(root, "a/b"), b);
  EXPECT_EQ(Util::Child(root->transform(), "a"), a);
  // The cast picks the overload, since a bare nullptr would fit both the object and the transform
  // form.
  EXPECT_EQ(Util::Child(static_cast<SceneObject*>(nullptr), "a"), nullptr);
  // Peer looks among the children of the parent, so b is found through a.
  EXPECT_EQ(Util::Peer(b, "b"), b);
  EXPECT_EQ(Util::Peer(root, "a"), nullptr);  // a root has no parent
  EXPECT_EQ(Util::Get<engine::Transform>(root, "a/b"), b->transform());
  // Get first finds the object by path and then its component; a path that leads nowhere gives
  // null.
  EXPECT_EQ(Util::Get<engine::Transform>(root, "a/x"), nullptr);

  Util::ClearChild(root->transform());
  Step();
  EXPECT_EQ(root->transform()->childCount(), 0);
  // A null transform is accepted and ignored.
  Util::ClearChild(nullptr);
}

TEST_F(UtilTreeTest, AddReplacesComponentsOfTheType) {
  struct Marker : engine::Behaviour {};
  auto* go = engine::SceneObject::Create("x");
  auto* first = go->AddComponent<Marker>();
  go->AddComponent<Marker>();
  auto* fresh = Util::Add<Marker>(go);
  // No frame runs between Add and this count, so the two older markers must already be gone from
  // lookups when Add returns.
  EXPECT_EQ(go->GetComponents<Marker>().size(), 1u);
  EXPECT_EQ(go->GetComponent<Marker>(), fresh);
  (void)first;
  // Without an object there is nothing to add to, and the result is null.
  EXPECT_EQ(Util::Add<Marker>(nullptr), nullptr);
}
