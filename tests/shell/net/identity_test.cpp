// Device identity: AES and hex conversions, the identifier file (first run,
// round trip, last-line rule, a file that no longer deciphers, the openssl
// command-line tool reading it), the derived device text and the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/device/android_java.h"
#include "identity_fixture.h"
#include "shell/common/util.h"
#include "shell/net/aes256_tool.h"
#include "shell/net/bridge_project.h"

using identitytest::kKeychainKey;
using shell::AES256Tool;
using shell::BridgeProject;

namespace {

// md5("a1b2c3d4e5f60718293a4b5c6d7e8f90" + "1767225600"): the test device's
// unique id and the manual clock's start, 2026-01-01 00:00:00 UTC.
constexpr const char* kFirstId = "6b87053092c49bb763d6964d35d433d9";
// openssl enc -aes-256-ecb -K <hex of the test key> -base64 -A of kFirstId.
constexpr const char* kFirstIdFile = "2yCXL+BZPzOPd/W6ng1x0VpFM56AWhspQi5d2LkfN+VXI171bmVeX0ga/GPNNJ3r";

// A path that cannot be opened reads as an empty string here, so the tests compare with non-empty
// content or check that the file exists. Binary mode keeps line breaks as they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, since the data folder need not exist before a first run, and
// replaces old content. The temporary stream closes at the end of the statement, so the next read
// finds the whole content.
void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Every character of `text` is one of `allowed`, except '-' exactly at `dashes`.
bool Shaped(const std::string& text, size_t size, std::string_view allowed, std::vector<size_t> dashes = {}) {
  if (text.size() != size) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = std::find(dashes.begin(), dashes.end(), i) != dashes.end();
    if (dash ? text[i] != '-' : allowed.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  // Going through unsigned char matters: a plain char of 0xff may be negative and would print as
  // ffffffff. The buffer holds two digits and the closing zero byte.
  for (unsigned char c : bytes) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

}  // namespace

// ---- AES256Tool ----------------------------------------------------------

TEST(AES256Tool, KnownCiphertextAndRoundTrip) {
  // This mode takes no IV, so the same text and key give the same ciphertext and a fixed value can
  // be compared. The 32 characters gain a full block of padding: 48 bytes, or 64 Base64
  // characters.
  EXPECT_EQ(AES256Tool::Encrypt(kFirstId, kKeychainKey), kFirstIdFile);
  EXPECT_EQ(AES256Tool::Decrypt(kFirstIdFile, kKeychainKey), kFirstId);
  // The lengths sit around the block size: empty text becomes one block of padding, and 16
  // characters gain a second block. The last text has multi-byte UTF-8 characters.
  for (const std::string& text : {std::string(), std::string("x"), std::string(16, 'a'), std::string("späte Grüße ✓")})
    EXPECT_EQ(AES256Tool::Decrypt(AES256Tool::Encrypt(text, kKeychainKey).value(), kKeychainKey), text) << text;
  // 16 and 24 bytes select AES-128 and AES-192.
  for (const std::string& key : {std::string(16, 'k'), std::string(24, 'k')})
    EXPECT_EQ(AES256Tool::Decrypt(AES256Tool::Encrypt("id", key).value(), key), "id");
}

TEST(AES256Tool, FailuresGiveNothing) {
  EXPECT_EQ(AES256Tool::Encrypt("id", "31 bytes are no AES key length!"), std::nullopt);
  EXPECT_EQ(AES256Tool::Encrypt("id", ""), std::nullopt);
  // Same length as the test key and different in its last character alone, so the length check
  // passes and the deciphering itself has to fail.
  const std::string wrongKey = "test-keychain-key-0123456789abce";
  // A ciphertext of bytes that are not UTF-8.
  const std::string notUtf8 = AES256Tool::Encrypt("\xff\xfe\x80", kKeychainKey).value();
  struct Case {
    std::string text;
    std::string key;
    const char* why;
  };
  // The cut-off row keeps 32 of the 48 ciphertext bytes. They decipher to the bare identifier,
  // whose last character '9' is 0x39, or 57, which is no padding length between 1 and 16. The
  // 15-byte row is valid Base64 but one byte short of a block.
  const Case cases[] = {
      {kFirstIdFile, wrongKey, "wrong key"},
      {kFirstIdFile, "short", "bad key length"},
      {AES256Tool::Base64Encode(AES256Tool::Base64Decode(kFirstIdFile)->substr(0, 32)), kKeychainKey,
       "padding block cut off"},
      {std::string(kFirstIdFile).substr(0, 63), kKeychainKey, "incomplete Base64"},
      {"2yCXL-BZPzOPd_W6ng1x0VpFM56AWhspQi5d2LkfN-VXI171bmVeX0ga_GPNNJ3r", kKeychainKey, "URL-safe alphabet"},
      {"not base64 at all!", kKeychainKey, "not Base64"},
      {"", kKeychainKey, "empty"},
      {AES256Tool::Base64Encode("0123456789abcde"), kKeychainKey, "not a whole block"},
      {notUtf8, kKeychainKey, "not UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(AES256Tool::Decrypt(c.text, c.key), std::nullopt) << c.why;
}

TEST(AES256Tool, HexConversions) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* text;
    std::optional<Bytes> bytes;
  };
  // Digits are taken in pairs and an odd last one is dropped: "abc" gives 0xab, or 171, and "a"
  // gives an empty array. That differs from empty text, which gives nothing, as does a character
  // that is no hex digit, such as the space in "00 1".
  const Case cases[] = {
      {"0A0b", Bytes{10, 11}}, {"abc", Bytes{171}},  {"FF01", Bytes{255, 1}}, {"a", Bytes{}},
      {"", std::nullopt},      {"0g", std::nullopt}, {"zz00", std::nullopt},  {"00 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AES256Tool::hexStr2ByteArray(c.text), c.bytes) << c.text;
  EXPECT_EQ(AES256Tool::byteArray2HexStr({255, 1}), "ff01");
  EXPECT_EQ(AES256Tool::byteArray2HexStr({0, 10, 171}), "000aab");
  EXPECT_EQ(AES256Tool::byteArray2HexStr({}), "");
}

TEST(AES256Tool, ReadByteFileReadsEveryByteOrThrows) {
  testsupport::TempDir dir;
  // The length is given because the text holds a zero byte, which would otherwise end it after
  // "a". The carriage return and line feed show that no line-break conversion takes place.
  const std::string bytes("a\0b\r\n\xff", 6);
  EXPECT_EQ(AES256Tool::readByteFile(dir.Write("f.bin", bytes)), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  try {
    AES256Tool::readByteFile(dir.str() + "/missing.bin");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "readByteFile: cannot open " + dir.str() + "/missing.bin: No such file or directory");
  }
  EXPECT_THROW(AES256Tool::readByteFile(dir.str()), std::runtime_error);
}

// ---- the identifier file -------------------------------------------------

using IdentifierTest = identitytest::IdentityTest;

TEST_F(IdentifierTest, FileToStringTakesTheLastLine) {
  struct Case {
    std::string content;
    std::string last;
  };
  // One closing line break starts no new line, so "a\nb\n" gives "b", but a second one does, so
  // "a\n\n" gives an empty last line. A lone carriage return also ends a line, and trailing spaces
  // are kept.
  const Case cases[] = {
      {"one", "one"}, {"a\nb", "b"}, {"a\nb\n", "b"}, {"a\r\nb\r\n", "b"},    {"a\rb", "b"},
      {"a\n\n", ""},  {"", ""},      {"\n", ""},      {"a\nb\nc d ", "c d "},
  };
  for (const auto& c : cases) {
    WriteFile(data.str() + "/lines.txt", c.content);
    EXPECT_EQ(BridgeProject::fileToString(data.str() + "/lines.txt"), c.last) << c.content;
  }
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(IdentifierTest, FileToStringLogsAnUnreadableFile) {
  const std::string missing = data.str() + "/nope.plist";
  EXPECT_EQ(BridgeProject::fileToString(missing), "");
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"The file could not be read:", missing + ": No such file or directory"}));
  log.Clear();
  EXPECT_EQ(BridgeProject::fileToString(data.str()), "");
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"The file could not be read:", data.str() + ": Is a directory"}));
}

TEST_F(IdentifierTest, FirstRunMakesTheIdentifierAndLaterReadsGiveItBack) {
  EXPECT_EQ(BridgeProject::AndroidDvIDPath(), IdentifierFile());
  ASSERT_FALSE(std::filesystem::exists(IdentifierFile()));

  EXPECT_EQ(BridgeProject::AndroidDvID(), kFirstId);
  EXPECT_EQ(ReadFile(IdentifierFile()), kFirstIdFile);  // one line, no line break
  EXPECT_EQ(std::filesystem::status(IdentifierFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Read back, not remade, even once the clock has moved on.
  StepFrames(120, 1.f);
  EXPECT_EQ(BridgeProject::GetDvId(), kFirstId);
  EXPECT_EQ(ReadFile(IdentifierFile()), kFirstIdFile);

  ExpectNoSecretLogged({kFirstId, kFirstIdFile, kKeychainKey});
}

TEST_F(IdentifierTest, NewIdentifierDependsOnTheSecondItIsMadeIn) {
  const std::string first = BridgeProject::NewAndroidDvID();
  EXPECT_EQ(first, kFirstId);
  // Half a second leaves the whole seconds at 1767225600; the next half brings 1767225601, which
  // gives another md5.
  Step(0.5f);
  EXPECT_EQ(BridgeProject::NewAndroidDvID(), first);  // same whole second
  Step(0.5f);
  const std::string second = BridgeProject::NewAndroidDvID();
  EXPECT_EQ(second, shell::Util::md5("a1b2c3d4e5f60718293a4b5c6d7e8f90"
                                     "1767225601"));
  EXPECT_TRUE(Shaped(second, 32, "0123456789abcdef")) << second;
  EXPECT_EQ(BridgeProject::AndroidDvID(), second);  // the file was replaced
}

TEST_F(IdentifierTest, OnlyTheLastLineOfTheFileCounts) {
  WriteFile(IdentifierFile(), "garbage that is no ciphertext\n" + std::string(kFirstIdFile) + "\n");
  EXPECT_EQ(BridgeProject::AndroidDvID(), kFirstId);

  // A blank last line reads as an empty file: a new identifier is made.
  WriteFile(IdentifierFile(), std::string(kFirstIdFile) + "\n\n");
  // Without this step the new identifier would be made in the clock's first second and come out
  // equal to kFirstId, so the inequality below would fail.
  Step(5.f);
  const auto made = BridgeProject::AndroidDvID();
  ASSERT_TRUE(made);
  EXPECT_NE(*made, kFirstId);
  EXPECT_EQ(ReadFile(IdentifierFile()), AES256Tool::Encrypt(*made, kKeychainKey));
}

TEST_F(IdentifierTest, AFileThatNoLongerDeciphersIsKeptAndNotRemade) {
  // Written under another key: the content is Base64 but does not decipher.
  const std::string foreign = AES256Tool::Encrypt(kFirstId, "another-keychain-key-0123456789a").value();
  WriteFile(IdentifierFile(), foreign);
  // Twice, as a failed read must leave the file as it was: the second read meets the same content,
  // fails the same way and logs its own line, hence the count of 2 below.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(BridgeProject::AndroidDvID(), std::nullopt);
    EXPECT_EQ(ReadFile(IdentifierFile()), foreign);
  }
  EXPECT_EQ(log.Count("The client identifier file does not decipher: " + IdentifierFile()), 2u);

  // Only a deliberate new identifier replaces it; the old file is kept aside.
  const std::string id = BridgeProject::NewAndroidDvID();
  EXPECT_EQ(ReadFile(IdentifierFile() + ".corrupt"), foreign);
  EXPECT_EQ(BridgeProject::AndroidDvID(), id);
  EXPECT_TRUE(log.Contains("The unreadable client identifier file was kept as " + IdentifierFile() + ".corrupt"));

  // A second one does not overwrite the first one kept aside.
  WriteFile(IdentifierFile(), "bm90IGEgY2lwaGVydGV4dA==");
  // Called for its effect on the files, so the result is dropped. The 24 Base64 characters written
  // above hold 16 bytes, one whole block, yet they do not decipher. The name ending in ".corrupt"
  // is taken by now, so ".1" is added.
  BridgeProject::NewAndroidDvID();
  EXPECT_EQ(ReadFile(IdentifierFile() + ".corrupt"), foreign);
  EXPECT_EQ(ReadFile(IdentifierFile() + ".corrupt.1"), "bm90IGEgY2lwaGVydGV4dA==");

  ExpectNoSecretLogged({foreign, kKeychainKey, id});
}

TEST_F(IdentifierTest, UnwritableFolderStillGivesAnIdentifier) {
  // The data folder's place is taken by a file: nothing can be written there.
  std::filesystem::remove_all(DataPath());
  WriteFile(data.str() + "/appcradle", "a file, not a folder");
  const auto id = BridgeProject::AndroidDvID();
  // The clock has not moved, so the identifier is still the predicted first one; it is returned
  // even though it could not be stored.
  EXPECT_EQ(id, kFirstId);
  EXPECT_TRUE(log.ContainsSubstring("Could not write the client identifier file " + IdentifierFile() + ": "));
  ExpectNoSecretLogged({kFirstId, kKeychainKey});
}

TEST_F(IdentifierTest, OpensslCommandLineReadsTheFile) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command-line tool";
  const std::string id = *BridgeProject::AndroidDvID();
  // The key goes in as hex, and -A reads the Base64 as one line, which matches the file having no
  // line break. Error text joins the output, so a failed run shows it in the message of the exit
  // check.
  const std::string command =
      "openssl enc -d -aes-256-ecb -K " + Hex(kKeychainKey) + " -base64 -A -in '" + IdentifierFile() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_EQ(out, id);
}

TEST_F(IdentifierTest, DebugIdentifierLivesInTheInstallFolder) {
  EXPECT_EQ(BridgeProject::DebugDvIDPath(), package.str() + "/test-test.plist");
  const std::string id = BridgeProject::NewDebugDvID();
  EXPECT_EQ(BridgeProject::DebugDvID(), id);
  EXPECT_TRUE(std::filesystem::exists(package.str() + "/test-test.plist"));
  EXPECT_FALSE(std::filesystem::exists(IdentifierFile()));
}

// ---- device text and bridge ----------------------------------------------

TEST_F(IdentifierTest, DeviceTextIsAStableGuidShapedText) {
  // Groups from md5("9774d56d682e549c") read little-endian, then md5 of the
  // package name byte by byte.
  const auto text = BridgeProject::AndroidAdID();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "53DC95CF-83F3-A8F9-A4F2-9EAC3F290139");
  ASSERT_EQ(text->size(), 36u);
  // Positions count from 1 here, so 9 means index 8. The size check above has to come first and as
  // an assertion, or a shorter text would be read past its end.
  for (size_t position : {9u, 14u, 19u, 24u}) EXPECT_EQ((*text)[position - 1], '-') << position;
  EXPECT_TRUE(Shaped(*text, 36, "0123456789ABCDEF", {8, 13, 18, 23})) << *text;
  EXPECT_EQ(BridgeProject::GetAdId(), text);
  EXPECT_FALSE(BridgeProject::GetAdEnabled());

  Configure({"device.android_id=0000000000000001"});
  EXPECT_NE(BridgeProject::AndroidAdID(), text);
}

TEST_F(IdentifierTest, NoAndroidIdGivesNoDeviceText) {
  EXPECT_EQ(BridgeProject::GetAndroidID(), "9774d56d682e549c");
  // An empty id reads back as an empty string, but the text derived from it is missing altogether,
  // rather than being a hash of nothing.
  engine::AndroidBridge::Configure("", "com.tessaro.vesperholdandroid");
  EXPECT_EQ(BridgeProject::GetAndroidID(), "");
  EXPECT_EQ(BridgeProject::AndroidAdID(), std::nullopt);
}

TEST_F(IdentifierTest, CopyPutsTheTextOnTheClipboard) {
  BridgeProject::Copy("invite code 42");
  EXPECT_EQ(engine::AndroidBridge::clipboardText(), "invite code 42");
}
