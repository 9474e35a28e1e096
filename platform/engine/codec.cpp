/*
 * Converts between bytes and hex, base64 or percent-encoded text. Both base64 variants share one
 * Encode and one Decode, differing in the alphabet and in how the public functions treat padding.
 * The public base64 decoders strip the padding first, so any "=" that reaches Decode is refused as
 * a foreign character. HexValue serves both the hex and the percent decoder.
 */
#include "engine/codec.h"

#include <cstdint>

namespace engine::codec {
namespace {

constexpr char kLower[] = "0123456789abcdef";
constexpr char kUpper[] = "0123456789ABCDEF";
constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverse of the two alphabets: the 6-bit value, or -1 for a character outside the chosen one.
// Only 62 and 63 differ between the variants.
int Sextet(char c, bool urlSafe) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == (urlSafe ? '-' : '+')) return 62;
  if (c == (urlSafe ? '_' : '/')) return 63;
  return -1;
}

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  // Four characters for each started group of three bytes, the padded size.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    // The group is packed into 24 bits with missing bytes as zero. "Ma" gives 0x4D6100, hence the
    // values 19, 22 and 4, "TWE", and one "=" when padding. The unsigned char casts keep bytes
    // above 127 from sign-extending.
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (n > 1) out += alphabet[(v >> 6) & 63];
    else if (pad) out += '=';
    if (n > 2) out += alphabet[v & 63];
    else if (pad) out += '=';
  }
  return out;
}

// `text` without its padding; its length mod 4 is never 1.
std::optional<std::string> Decode(std::string_view text, bool urlSafe) {
  // One leftover character carries just 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int s = Sextet(c, urlSafe);
    if (s < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(s);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xff);
      out += static_cast<char>((bits >> 8) & 0xff);
      out += static_cast<char>(bits & 0xff);
      bits = 0;
      count = 0;
    }
  }
  // Two leftover characters hold 12 bits: one byte and 4 filler bits to shift out. Three hold 18:
  // two bytes and 2 filler bits, so "TWE" ends as "Ma".
  if (count == 2) {
    out += static_cast<char>((bits >> 4) & 0xff);
  } else if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xff);
    out += static_cast<char>((bits >> 2) & 0xff);
  }
  return out;
}

}  // namespace

std::string HexEncode(const unsigned char* bytes, size_t size, bool upper) {
  const char* digits = upper ? kUpper : kLower;
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    // High digit first: 0xAB gives indexes 10 and 11, "ab".
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::string HexEncode(std::string_view bytes, bool upper) {
  return HexEncode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), upper);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    // One bad digit refuses the whole text; no partial result is returned.
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) { return Encode(bytes, kStandard, true); }

std::string Base64UrlEncode(std::string_view bytes, bool pad) { return Encode(bytes, kUrlSafe, pad); }

std::optional<std::string> Base64Decode(std::string_view text) {
  // Padding is mandatory here, so "TWE" is refused and "TWE=" accepted.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  return Decode(text.substr(0, text.size() - padding), false);
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // Padding is stripped only from a full multiple of 4. "TWE" passes through as it is, while "TQ="
  // keeps its "=" and is refused by Decode.
  if (text.size() % 4 == 0) {
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    text.remove_suffix(padding);
  }
  return Decode(text, true);
}

// Cannot fail, as an incomplete escape is copied unchanged. It makes a single pass and never
// decodes its own output: "%2541" becomes "%41", not "A".
std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace engine::codec
