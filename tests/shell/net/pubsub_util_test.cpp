// PubnubUtil: Decrypt reads the chat server's AES-256-ECB format with its
// fill bytes, Encrypt writes the SDK's standard scheme (cipher texts made
// with the openssl command line), and the key's setting; natively and from Lua.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/settings.h"
#include "lua/engine_view/engine_view.h"
#include "lua/lua_test.h"
#include "shell/bindings.h"
#include "shell/install.h"
#include "shell/net/pubnub_util.h"
#include "support/platform_fixture.h"

using shell::DecryptError;
using shell::PubnubUtil;

namespace {

constexpr const char* kChatKey = "test-chat-key-0123456789abcdefgh";

class PubnubUtilTest : public luatest::LuaFixture<testsupport::PlatformTest> {
 protected:
  PubnubUtilTest() {
    Reconfigure({std::string("pubnub.chat_encryption_key=") + kChatKey});
    PubnubUtil::Reset();
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(lua);
    shell::BindPubsub(lua);
  }
  ~PubnubUtilTest() override { PubnubUtil::Reset(); }
};

}  // namespace

TEST_F(PubnubUtilTest, DecryptKeepsTheFillBytesOfTheLastBlock) {
  struct Case {
    std::string cipher;
    std::string plain;
  };
  const std::vector<Case> cases = {
      // 32 bytes: the text and six fill bytes.
      {"FZvqcQnW1OH+KOMP1HBMsmP4MgmTgT1IOkznUGmkn0g=",
       std::string(R"({"msg":"hello","to":"all"})") + std::string(6, '\x06')},
      // A byte that is not UTF-8 becomes U+FFFD; the zero fill stays.
      {"n34N3dKF/DB9vUdkANy4ZQ==", std::string("caf\xc3\xa9 \xef\xbf\xbd") + std::string(9, '\0')},
      // Nothing but padding decodes to no bytes: an empty text.
      {"====", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PubnubUtil::Decrypt(c.cipher), c.plain) << c.cipher;
}

TEST_F(PubnubUtilTest, DecryptFailures) {
  // Not base64 at all: an error of its own, before any decryption.
  for (const char* text : {"", "abc", "abcde", "ab*="}) {
    try {
      PubnubUtil::Decrypt(text);
      ADD_FAILURE() << text;
    } catch (const DecryptError&) {
      ADD_FAILURE() << text << " failed as a decryption";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("PubnubUtil.Decrypt: the cipher text"), std::string::npos) << e.what();
    }
  }
  struct Case {
    std::string key;
    std::string cipher;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {kChatKey, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "the cipher text is 20 bytes, not a whole number of 16-byte blocks"},
      {"short", "n34N3dKF/DB9vUdkANy4ZQ==", "the chat encryption key is 5 bytes; AES-256 takes 32"},
  };
  for (const auto& c : cases) {
    PubnubUtil::SetCHAT_ENCRYPTION_KEY(c.key);
    try {
      PubnubUtil::Decrypt(c.cipher);
      ADD_FAILURE() << c.cipher;
    } catch (const DecryptError& e) {
      EXPECT_STREQ(e.what(), "Decrypt Error");
      EXPECT_EQ(e.cause(), c.cause);
    }
  }
}

TEST_F(PubnubUtilTest, EncryptWritesTheSdkScheme) {
  PubnubUtil::SetCHAT_ENCRYPTION_KEY("customKey");
  EXPECT_EQ(PubnubUtil::Encrypt(R"({"hi":"there"})"), "TejX6F2JNqH/gIiGHWN4Cw==");
  EXPECT_EQ(PubnubUtil::Encrypt("\"\xc3\xa9 \xf0\x9f\x98\x80\""), "8mR3PK/n7hQ/ixL7To9jtSM+DR4fB7DtHFah4Djt8kg=");
  PubnubUtil::Reset();
  EXPECT_EQ(PubnubUtil::Encrypt(R"({"hi":"there"})"), "eSA2Z0cy8lDAGbMwhfhC0A==");
  EXPECT_THROW(PubnubUtil::Encrypt(""), std::invalid_argument);
  // Not inverses: the server's reader does not read the SDK's writing.
  EXPECT_NE(PubnubUtil::Decrypt("eSA2Z0cy8lDAGbMwhfhC0A=="), R"({"hi":"there"})");
}

TEST_F(PubnubUtilTest, TheKeyComesFromTheSettingsUntilAScriptSetsOne) {
  EXPECT_EQ(PubnubUtil::CHAT_ENCRYPTION_KEY(), kChatKey);
  PubnubUtil::SetCHAT_ENCRYPTION_KEY("from a script");
  Reconfigure({});
  EXPECT_EQ(PubnubUtil::CHAT_ENCRYPTION_KEY(), "from a script");
  PubnubUtil::Reset();
  try {
    PubnubUtil::CHAT_ENCRYPTION_KEY();
    ADD_FAILURE() << "no key without the setting";
  } catch (const engine::SettingsError& e) {
    EXPECT_STREQ(e.what(), "missing required setting pubnub.chat_encryption_key");
  }
}

TEST_F(PubnubUtilTest, ScriptFace) {
  Run(R"lua(
    assert(PubnubUtil.CHAT_ENCRYPTION_KEY == "test-chat-key-0123456789abcdefgh")
    local plain = PubnubUtil.Decrypt("FZvqcQnW1OH+KOMP1HBMsmP4MgmTgT1IOkznUGmkn0g=")
    assert(#plain == 32 and plain:sub(1, 26) == '{"msg":"hello","to":"all"}' and plain:byte(32) == 6)
    expect_message(function() PubnubUtil.Decrypt("AAAAAAAAAAAAAAAAAAAAAAAAAAA=") end, "Decrypt Error")
    expect_error(function() PubnubUtil.Decrypt("abc") end, "PubnubUtil.Decrypt: the cipher text")
    expect_error(function() PubnubUtil.Decrypt(nil) end, "PubnubUtil.Decrypt: the cipher text")
    expect_error(function() PubnubUtil.Encrypt(nil) end, "PubnubUtil.Encrypt: the text is empty")
    PubnubUtil.CHAT_ENCRYPTION_KEY = "customKey"
    assert(PubnubUtil.Encrypt('{"hi":"there"}') == "TejX6F2JNqH/gIiGHWN4Cw==")
  )lua");
  EXPECT_EQ(PubnubUtil::CHAT_ENCRYPTION_KEY(), "customKey");
}
