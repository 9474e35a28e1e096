#pragma once
// The pub/sub SDK's standard message encryption, so that every client of a
// channel writes and reads the same cipher texts:
//
//   AES key  the ASCII of the first 32 lower-case hex digits of SHA-256(cipher key)
//   cipher   AES-256-CBC with PKCS#7 padding
//   IV       the fixed "0123456789012345", or with random IVs 16 random bytes
//            sent in front of the cipher text
//   text     every UTF-16 unit above 127 first written as "\u" + 4 lower-case
//            hex digits, so texts encrypt the same whichever way a client
//            holds its strings; then the UTF-8 bytes are encrypted
//   output   standard base64 with padding
#include <stdexcept>
#include <string>
#include <string_view>

namespace sdk {

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MessageCrypto {
 public:
  static constexpr std::string_view kInitializationVector = "0123456789012345";

  // Throws CryptoError for an empty cipher key.
  explicit MessageCrypto(std::string_view cipherKey, bool useRandomIv = false);
  ~MessageCrypto();
  MessageCrypto(const MessageCrypto&) = default;
  MessageCrypto& operator=(const MessageCrypto&) = default;

  // Throws CryptoError for an empty text.
  std::string Encrypt(std::string_view text) const;
  // The text as encrypted (its "\u" escapes are left for a JSON reader).
  // Throws CryptoError for text that is not base64, too short, or does not
  // decrypt under the key (wrong key or padding).
  std::string Decrypt(std::string_view cipherText) const;

  bool useRandomIv() const { return useRandomIv_; }

  // The 32-character AES key derived from a cipher key.
  static std::string DeriveKey(std::string_view cipherKey);
  // UTF-8 text with every UTF-16 unit above 127 written as "\uXXXX"; a byte
  // that is not valid UTF-8 counts as U+FFFD.
  static std::string EscapeNonAscii(std::string_view utf8);

 private:
  std::string key_;  // derived, 32 bytes
  bool useRandomIv_;
};

}  // namespace sdk
