#pragma once
// The chat cipher key and the two cipher operations chat texts need. They
// are deliberately not inverses: Decrypt reads the chat server's format
// (AES-256-ECB under the key's own bytes, no padding removed), Encrypt
// writes the pub/sub SDK's standard message encryption (sdk/pubsub/message_crypto.h).
//
//   pubnub.chat_encryption_key   32 ASCII characters (a secret), read on first use
//
// The key is never logged. Main thread only.
#include <stdexcept>
#include <string>
#include <string_view>

namespace shell {

// Raised by Decrypt when the cipher text does not decrypt; what() is
// "Decrypt Error", cause() says why.
class DecryptError : public std::runtime_error {
 public:
  explicit DecryptError(std::string cause) : std::runtime_error("Decrypt Error"), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

class PubnubUtil {
 public:
  PubnubUtil() = delete;

  // The setting until a script sets another; engine::SettingsError when the
  // setting is missing.
  static std::string CHAT_ENCRYPTION_KEY();
  static void SetCHAT_ENCRYPTION_KEY(std::string key);

  // Base64 of the SDK's standard encryption of `text` (random IV off).
  // std::invalid_argument for an empty text.
  static std::string Encrypt(std::string_view text);
  // The server's format: base64 -> AES-256-ECB without padding -> UTF-8
  // (invalid bytes become U+FFFD), fill bytes kept. std::invalid_argument
  // for a text that is empty, not a multiple of 4 long or not base64;
  // DecryptError when the bytes do not decrypt (not whole 16-byte blocks,
  // a key that is not 32 bytes).
  static std::string Decrypt(std::string_view text);

  // Forgets a key set by a script; the next use reads the setting again.
  static void Reset();
};

}  // namespace shell
