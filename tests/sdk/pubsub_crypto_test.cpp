// The SDK's standard message encryption against the scheme's public vectors
// (and the openssl command line for the non-ASCII case), with random IVs,
// and the texts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec.h"
#include "engine/utf8.h"
#include "sdk/pubsub/message_crypto.h"

using sdk::CryptoError;
using sdk::MessageCrypto;

TEST(MessageCryptoTest, MatchesTheSchemesVectors) {
  EXPECT_EQ(MessageCrypto::DeriveKey("customKey"), "128cf0f9f9027c04c79c0ff574341db7");
  struct Case {
    std::string plain;
    std::string cipher;
  };
  const std::vector<Case> cases = {
      {R"({"hi":"there"})", "TejX6F2JNqH/gIiGHWN4Cw=="},
      {R"("")", "8/BGZWF57NcrBcIZo0WikQ=="},
      {"42", "Kg35CKfv/JoeW8TfTc84JQ=="},
      // Non-ASCII goes out as \u escapes: "é 😀" encrypts as "\u00e9 \ud83d\ude00".
      {"\"\xc3\xa9 \xf0\x9f\x98\x80\"", "8mR3PK/n7hQ/ixL7To9jtSM+DR4fB7DtHFah4Djt8kg="},
  };
  const MessageCrypto crypto("customKey");
  for (const auto& c : cases) {
    EXPECT_EQ(crypto.Encrypt(c.plain), c.cipher) << c.plain;
    EXPECT_EQ(crypto.Decrypt(c.cipher), MessageCrypto::EscapeNonAscii(c.plain)) << c.cipher;
  }
}

TEST(MessageCryptoTest, EscapesEveryUtf16UnitAbove127) {
  EXPECT_EQ(MessageCrypto::EscapeNonAscii("plain ASCII ~\x7f"), "plain ASCII ~\x7f");
  EXPECT_EQ(MessageCrypto::EscapeNonAscii("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"), "\\u00e9\\u4e2d\\ud83d\\ude00");
  // Bytes that are not UTF-8 (a lone continuation, a cut sequence, an
  // overlong form, an encoded surrogate) count as U+FFFD each.
  EXPECT_EQ(MessageCrypto::EscapeNonAscii("a\x80"
                                          "b\xe4\xb8"),
            "a\\ufffdb\\ufffd\\ufffd");
  EXPECT_EQ(MessageCrypto::EscapeNonAscii("\xc0\xaf\xed\xa0\x80"), "\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd");
  EXPECT_EQ(engine::utf8::ToValid("ok \xc3\xa9 \xff\xc3"), "ok \xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd");
}

TEST(MessageCryptoTest, RandomIvsTravelInFrontOfTheCipherText) {
  const MessageCrypto crypto("customKey", true);
  const std::string a = crypto.Encrypt(R"({"hi":"there"})");
  const std::string b = crypto.Encrypt(R"({"hi":"there"})");
  EXPECT_NE(a, b);
  const auto bytes = engine::codec::Base64Decode(a);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 32u);  // IV + one block
  EXPECT_EQ(crypto.Decrypt(a), R"({"hi":"there"})");
  EXPECT_EQ(crypto.Decrypt(b), R"({"hi":"there"})");
  // The fixed-IV form does not read as a random-IV one.
  EXPECT_THROW(crypto.Decrypt("TejX6F2JNqH/gIiGHWN4Cw=="), CryptoError);
}

TEST(MessageCryptoTest, RefusesWhatItCannotDo) {
  EXPECT_THROW(MessageCrypto(""), CryptoError);
  const MessageCrypto crypto("customKey");
  const MessageCrypto other("otherKey");
  struct Case {
    const MessageCrypto* crypto;
    std::string cipher;
    std::string why;
  };
  const std::vector<Case> cases = {
      {&crypto, "", "the cipher text is not base64"},
      {&crypto, "TejX6F2JNqH/gIiGHWN4Cw=", "the cipher text is not base64"},
      {&crypto, "TejX6F2JNqH*gIiGHWN4Cw==", "the cipher text is not base64"},
      {&crypto, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "the cipher text is not a whole number of 16-byte blocks"},
      {&other, "TejX6F2JNqH/gIiGHWN4Cw==", "cannot decrypt: wrong key or padding"},
  };
  for (const auto& c : cases) {
    try {
      c.crypto->Decrypt(c.cipher);
      ADD_FAILURE() << c.cipher << " decrypted";
    } catch (const CryptoError& e) {
      EXPECT_EQ(std::string(e.what()), c.why) << c.cipher;
    }
  }
  try {
    crypto.Encrypt("");
    ADD_FAILURE() << "an empty text encrypted";
  } catch (const CryptoError& e) {
    EXPECT_STREQ(e.what(), "nothing to encrypt: the text is empty");
  }
}

// The messages' base64 is the shared codec's strict one.
TEST(MessageCryptoTest, Base64IsStrict) {
  EXPECT_EQ(engine::codec::Base64Decode("QQ=="), "A");
  EXPECT_EQ(engine::codec::Base64Decode(""), "");
  for (const char* bad : {"QQ=", "Q===", "QQ=A", "QQ-_", "QQ==QQ=="})
    EXPECT_FALSE(engine::codec::Base64Decode(bad)) << bad;
  EXPECT_EQ(engine::codec::Base64Encode(std::string("\xfb\xff\x00", 3)), "+/8A");
  const MessageCrypto crypto("customKey");
  for (const char* bad : {"QQ=", "QQ-_", "TejX6F2JNqH/gIiGHWN4Cw="})
    EXPECT_THROW(crypto.Decrypt(bad), CryptoError) << bad;
}
