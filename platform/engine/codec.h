#pragma once
// Byte/text codecs every layer shares: hex, base64 (standard and URL-safe)
// and percent-decoding. Decoders return nullopt for input they cannot read
// instead of guessing; none of them throws.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

// Two digits per byte, lower case unless `upper`.
std::string HexEncode(std::string_view bytes, bool upper = false);
std::string HexEncode(const unsigned char* bytes, size_t size, bool upper = false);
// Digits of either case, an even number of them ("" decodes to "").
std::optional<std::string> HexDecode(std::string_view hex);
// The value of one hex digit, or -1.
int HexValue(char c);

// Standard alphabet ("+/") with "=" padding.
std::string Base64Encode(std::string_view bytes);
// URL-safe alphabet ("-_"); padding only when asked for.
std::string Base64UrlEncode(std::string_view bytes, bool pad = false);
// Standard alphabet, a multiple of 4 characters with at most two "=" at the
// end and nothing else: no white space, no URL-safe characters.
std::optional<std::string> Base64Decode(std::string_view text);
// URL-safe alphabet; the padding may be left out, but a length that no
// unpadded text has (1 more than a multiple of 4) is refused.
std::optional<std::string> Base64UrlDecode(std::string_view text);

// "%XX" (either case) becomes the byte; "+" becomes a space when
// `plusIsSpace` (form bodies and query strings); a "%" not followed by two
// hex digits stays as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

}  // namespace engine::codec
