/*
 * Turns message text into base64 cipher text and back through OpenSSL's EVP interface. The
 * constructor derives the AES key once and keeps it; both directions then run through one helper
 * that takes the direction as a flag. Encrypting escapes the text to ASCII, picks the IV, runs the
 * cipher and encodes the result, while decrypting goes the other way but leaves the escapes in
 * place. Both ends must agree on the random-IV setting, since nothing in the cipher text tells
 * which one was used.
 */
#include "sdk/pubsub/message_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "engine/codec.h"
#include "engine/utf8.h"

namespace sdk {
namespace {

constexpr size_t kBlock = 16;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-256-CBC with PKCS#7 padding; false when OpenSSL refuses (on decryption:
// a wrong key or broken padding).
bool Cbc(bool encrypt, const std::string& key, std::string_view iv, std::string_view in, std::string* out) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  // OpenSSL takes both pointers without lengths and reads 32 key bytes and 16 IV bytes, so callers
  // must pass buffers of that size.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return false;
  // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes become 16, and 16 become 32.
  out->assign(in.size() + kBlock, '\0');
  int written = 0;
  int last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out->data());
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1)
    return false;
  // On decryption this checks and strips the padding: a 20-byte text comes back as 16 bytes from
  // the update and 4 from here.
  if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) return false;
  out->resize(static_cast<size_t>(written + last));
  return true;
}

void AppendEscape(std::string& out, uint32_t unit) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit)};
  out += "\\u";
  out += engine::codec::HexEncode(bytes, 2);
}

}  // namespace

MessageCrypto::MessageCrypto(std::string_view cipherKey, bool useRandomIv)
    : key_(DeriveKey(cipherKey)), useRandomIv_(useRandomIv) {
  // SHA-256 accepts zero bytes and would still yield a 32-byte key, so an empty one has to be
  // refused explicitly.
  if (cipherKey.empty()) throw CryptoError("the cipher key is empty");
}

MessageCrypto::~MessageCrypto() { OPENSSL_cleanse(key_.data(), key_.size()); }

std::string MessageCrypto::DeriveKey(std::string_view cipherKey) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(cipherKey.data()), cipherKey.size(), digest);
  std::string hex = engine::codec::HexEncode(digest, sizeof digest);
  OPENSSL_cleanse(digest, sizeof digest);
  hex.resize(32);
  return hex;
}

std::string MessageCrypto::EscapeNonAscii(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = engine::utf8::Next(utf8, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      AppendEscape(out, cp);
    } else {
      // Takes two UTF-16 units: U+1F600 gives v = 0xf600, written as d83d and de00.
      const uint32_t v = cp - 0x10000;
      AppendEscape(out, 0xd800 + (v >> 10));
      AppendEscape(out, 0xdc00 + (v & 0x3ff));
    }
  }
  return out;
}

std::string MessageCrypto::Encrypt(std::string_view text) const {
  if (text.empty()) throw CryptoError("nothing to encrypt: the text is empty");
  const std::string plain = EscapeNonAscii(text);
  std::string iv(kInitializationVector);
  if (useRandomIv_ && RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(kBlock)) != 1)
    throw CryptoError("cannot make a random initialisation vector");
  std::string cipher;
  if (!Cbc(true, key_, iv, plain, &cipher)) throw CryptoError("cannot encrypt");
  return engine::codec::Base64Encode(useRandomIv_ ? iv + cipher : cipher);
}

std::string MessageCrypto::Decrypt(std::string_view cipherText) const {
  std::optional<std::string> decoded;
  if (!cipherText.empty()) decoded = engine::codec::Base64Decode(cipherText);
  if (!decoded) throw CryptoError("the cipher text is not base64");
  // The views iv and body point into this string, so it has to outlive the Cbc call.
  const std::string bytes = std::move(*decoded);
  std::string_view iv = kInitializationVector;
  std::string_view body = bytes;
  if (useRandomIv_) {
    // One block of IV and at least one of cipher text, since padding makes even the shortest text
    // a full block.
    if (bytes.size() < 2 * kBlock) throw CryptoError("the cipher text is too short");
    iv = body.substr(0, kBlock);
    body.remove_prefix(kBlock);
  }
  if (body.empty() || body.size() % kBlock != 0)
    throw CryptoError("the cipher text is not a whole number of 16-byte blocks");
  std::string plain;
  if (!Cbc(false, key_, iv, body, &plain)) throw CryptoError("cannot decrypt: wrong key or padding");
  return plain;
}

}  // namespace sdk
