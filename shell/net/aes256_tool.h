#pragma once
// AES in ECB mode with PKCS7 padding (the key's length picks AES-128, -192
// or -256; the identifier file uses 32 bytes) and hexadecimal conversions.
// Texts are UTF-8; ciphertexts travel as standard Base64 with padding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class AES256Tool {
 public:
  AES256Tool() = delete;

  // Base64 of the ciphertext; nullopt on any failure (a key AES does not
  // take, for instance).
  static std::optional<std::string> Encrypt(std::string_view encryptStr, std::string_view key);
  // The reverse; nullopt for bad Base64, a wrong key, bad padding or a
  // plaintext that is not UTF-8.
  static std::optional<std::string> Decrypt(std::string_view decryptStr, std::string_view key);

  // "0A0b" -> {10, 11}; a trailing odd digit is ignored. nullopt for an
  // empty text or a pair that is not hexadecimal.
  static std::optional<std::vector<uint8_t>> hexStr2ByteArray(std::string_view hexString);
  // Two lower-case digits per byte.
  static std::optional<std::string> byteArray2HexStr(const std::vector<uint8_t>& byteArray);
  // Every byte of the file; throws std::runtime_error naming the path.
  static std::vector<uint8_t> readByteFile(const std::string& path);

  static std::string Base64Encode(std::string_view bytes);
  // Standard alphabet, padding required; nullopt for anything else.
  static std::optional<std::string> Base64Decode(std::string_view text);
};

}  // namespace shell
