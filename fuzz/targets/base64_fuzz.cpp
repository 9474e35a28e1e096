// Every base64 reader the shell has (the engine's two alphabets, the
// scripts' Util.base64Decode with its length argument, the keychain's), and
// hex and percent decoding: refusals are fine, and what one encodes, its
// decoder reads back.
#include <cstring>

#include "engine/codec.h"
#include "shell/common/util.h"
#include "shell/net/aes256_tool.h"
#include "support/fuzz_support.h"

namespace {
void ExpectRoundTrip(bool ok, const char* which) {
  if (!ok) fuzz::Fail(std::string(which) + " does not read back what it wrote");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace codec = engine::codec;
  const std::string_view text = fuzz::Text(data, size);

  (void)codec::Base64Decode(text);
  (void)codec::Base64UrlDecode(text);
  (void)codec::HexDecode(text);
  (void)codec::PercentDecode(text, false);
  (void)codec::PercentDecode(text, true);
  (void)shell::AES256Tool::Base64Decode(text);
  (void)shell::AES256Tool::hexStr2ByteArray(text);
  // The scripts pass the length themselves: the input's own, and one read
  // from its first bytes (any value, negative or too large included).
  (void)shell::Util::base64Decode(text, static_cast<int>(text.size()));
  if (size >= 4) {
    int32_t length;
    std::memcpy(&length, data, sizeof length);
    (void)shell::Util::base64Decode(text.substr(4), length);
  }

  ExpectRoundTrip(codec::Base64Decode(codec::Base64Encode(text)) == std::optional<std::string>(text), "Base64");
  ExpectRoundTrip(codec::Base64UrlDecode(codec::Base64UrlEncode(text)) == std::optional<std::string>(text),
                  "Base64Url");
  ExpectRoundTrip(codec::Base64UrlDecode(codec::Base64UrlEncode(text, true)) == std::optional<std::string>(text),
                  "padded Base64Url");
  ExpectRoundTrip(codec::HexDecode(codec::HexEncode(text, size % 2)) == std::optional<std::string>(text), "hex");
  (void)shell::Util::base64Encode(text);
  // Util.base64Decode reads the standard alphabet with its padding (what
  // Util.base64Encode writes must be turned back first); an empty text is null.
  if (!text.empty()) {
    const std::string standard = codec::Base64Encode(text);
    ExpectRoundTrip(
        shell::Util::base64Decode(standard, static_cast<int>(standard.size())) == std::optional<std::string>(text),
        "Util.base64Decode");
  }
  fuzz::CheckLogLines();
  return 0;
}
