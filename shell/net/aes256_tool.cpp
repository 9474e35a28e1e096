/*
 * Encrypts text with AES in ECB mode and carries the result as Base64; Decrypt takes the same
 * steps backwards. Both go through Run, which picks the cipher by key length and reports a failure
 * as nullopt. The hex helpers convert between bytes and text, and readByteFile loads a whole file,
 * throwing on failure instead of returning nullopt.
 */
#include "shell/net/aes256_tool.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engine/codec.h"
#include "engine/utf8.h"

namespace shell {
namespace {

// Lets unique_ptr free the OpenSSL context on every return path, early failures included.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct EncodeCtxDeleter {
  void operator()(EVP_ENCODE_CTX* c) const { EVP_ENCODE_CTX_free(c); }
};

// The key's length in bytes picks the AES variant; keys are neither padded nor cut, so any other
// length makes Run fail.
const EVP_CIPHER* EcbFor(size_t keyBytes) {
  switch (keyBytes) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

std::optional<std::string> Run(std::string_view input, std::string_view key, bool encrypt) {
  const EVP_CIPHER* cipher = EcbFor(key.size());
  if (!cipher) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, nullptr, encrypt ? 1 : 0) != 1) return std::nullopt;
  // OpenSSL pads by default and adds up to one 16-byte block: 5 bytes become 16, and 16 become 32.
  // The spare room covers that.
  std::string out(input.size() + 2 * EVP_MAX_BLOCK_LENGTH, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return std::nullopt;
  if (EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) return std::nullopt;  // bad padding
  // Update wrote n bytes and Final added tail after them; the rest of the buffer is unused and is
  // cut off.
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

}  // namespace

std::string AES256Tool::Base64Encode(std::string_view bytes) { return engine::codec::Base64Encode(bytes); }

std::optional<std::string> AES256Tool::Base64Decode(std::string_view text) {
  std::unique_ptr<EVP_ENCODE_CTX, EncodeCtxDeleter> ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return std::nullopt;
  EVP_DecodeInit(ctx.get());
  // Four characters carry three bytes, and the extra 3 cover a group cut short by the division: 8
  // characters reserve 9 bytes for at most 6.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, tail = 0;
  if (EVP_DecodeUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<int>(text.size())) < 0)
    return std::nullopt;
  if (EVP_DecodeFinal(ctx.get(), o + n, &tail) < 0) return std::nullopt;  // an incomplete last group
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::optional<std::string> AES256Tool::Encrypt(std::string_view encryptStr, std::string_view key) {
  auto cipher = Run(encryptStr, key, true);
  if (!cipher) return std::nullopt;
  return Base64Encode(*cipher);
}

std::optional<std::string> AES256Tool::Decrypt(std::string_view decryptStr, std::string_view key) {
  auto cipher = Base64Decode(decryptStr);
  if (!cipher || cipher->empty()) return std::nullopt;
  auto plain = Run(*cipher, key, false);
  // A wrong key can by chance leave valid padding, so the UTF-8 check catches many such results.
  // It also means that non-UTF-8 bytes, which Encrypt accepts, do not come back through Decrypt.
  if (!plain || !engine::utf8::IsValid(*plain)) return std::nullopt;
  return plain;
}

std::optional<std::vector<uint8_t>> AES256Tool::hexStr2ByteArray(std::string_view hexString) {
  if (hexString.empty()) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(hexString.size() / 2);
  // Reads whole pairs only, so a single digit left at the end is ignored: "0A1F7" gives 10 and 31.
  for (size_t i = 0; i + 1 < hexString.size(); i += 2) {
    const int hi = engine::codec::HexValue(hexString[i]);
    const int lo = engine::codec::HexValue(hexString[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::string> AES256Tool::byteArray2HexStr(const std::vector<uint8_t>& byteArray) {
  return engine::codec::HexEncode(byteArray.data(), byteArray.size());
}

std::vector<uint8_t> AES256Tool::readByteFile(const std::string& path) {
  std::error_code ec;
  // On some platforms a folder opens as a stream without an error, so it is ruled out first. With
  // ec, a missing path does not throw here but goes on to the open error below, which carries the
  // system's reason.
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error("readByteFile: " + path + " is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("readByteFile: cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("readByteFile: cannot read " + path);
  return bytes;
}

}  // namespace shell
