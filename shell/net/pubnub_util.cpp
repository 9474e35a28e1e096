/*
 * Keeps the chat cipher key in one process-wide slot and runs both chat text operations with it.
 * Each operation fetches the key through CHAT_ENCRYPTION_KEY, which fills an empty slot from the
 * package settings, so a key set earlier wins until Reset empties the slot. Encrypt passes the key
 * to the SDK's cipher and rewraps its error; Decrypt decodes base64, runs AES-256-ECB through
 * OpenSSL and turns the bytes into valid UTF-8.
 */
#include "shell/net/pubnub_util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/utf8.h"
#include "sdk/pubsub/message_crypto.h"
#include "shell/common/util.h"

namespace shell {
namespace {

constexpr const char* kKeySetting = "pubnub.chat_encryption_key";

// Nullopt means "not read yet". A key that was set counts as present even when its text is empty,
// so the setting does not replace it.
std::optional<std::string>& KeySlot() {
  static std::optional<std::string> key;
  return key;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::string EcbDecryptNoPadding(const std::string& key, const std::string& bytes) {
  if (key.size() != 32)
    throw DecryptError("the chat encryption key is " + std::to_string(key.size()) + " bytes; AES-256 takes 32");
  // Without padding the final step fails on a partial block, so the length is tested first to give
  // a cause that names it.
  if (bytes.size() % 16 != 0)
    throw DecryptError("the cipher text is " + std::to_string(bytes.size()) +
                       " bytes, not a whole number of 16-byte blocks");
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  // OpenSSL may write up to one block more than it is given, hence the spare 16 bytes: 32 bytes of
  // input get a 48-byte buffer, cut to 32 at the end.
  std::string plain(bytes.size() + 16, '\0');
  int written = 0;
  int last = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  // The chain stops at the first failure, a null context included. Padding is switched off before
  // any data goes in, as the default would hold back the last block and check its fill bytes.
  const bool ok = ctx &&
                  EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                                     reinterpret_cast<const unsigned char*>(key.data()), nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                  EVP_DecryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size())) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), out + written, &last) == 1;
  if (!ok) {
    // A failure can come after some blocks were decrypted, so the buffer is wiped before it is
    // freed.
    OPENSSL_cleanse(plain.data(), plain.size());
    throw DecryptError("AES-256-ECB refused the cipher text");
  }
  plain.resize(static_cast<size_t>(written + last));
  return plain;
}

}  // namespace

std::string PubnubUtil::CHAT_ENCRYPTION_KEY() {
  if (!KeySlot()) KeySlot() = engine::Platform::settings().RequireString(kKeySetting);
  return *KeySlot();
}

void PubnubUtil::SetCHAT_ENCRYPTION_KEY(std::string key) { KeySlot() = std::move(key); }

void PubnubUtil::Reset() { KeySlot().reset(); }

std::string PubnubUtil::Encrypt(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("PubnubUtil.Encrypt: the text is empty");
  const std::string key = CHAT_ENCRYPTION_KEY();
  try {
    return sdk::MessageCrypto(key).Encrypt(text);
  } catch (const sdk::CryptoError& e) {
    throw std::runtime_error(std::string("PubnubUtil.Encrypt: ") + e.what());
  }
}

std::string PubnubUtil::Decrypt(std::string_view text) {
  // The upper bound of 2^30 characters keeps the casts to int, here and in EcbDecryptNoPadding,
  // within range.
  if (text.empty() || text.size() % 4 != 0 || text.size() > (1u << 30))
    throw std::invalid_argument(
        "PubnubUtil.Decrypt: the cipher text must be base64, a non-empty multiple of 4 characters");
  // The lenient decoder the rest of the shell uses; re-encoding its bytes as
  // standard base64 and decoding again gives the same bytes, so they are used as they are.
  const auto bytes = Util::base64Decode(text, static_cast<int>(text.size()));
  if (!bytes) throw std::invalid_argument("PubnubUtil.Decrypt: the cipher text is not base64");
  return engine::utf8::ToValid(EcbDecryptNoPadding(CHAT_ENCRYPTION_KEY(), *bytes));
}

}  // namespace shell
