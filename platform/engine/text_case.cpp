/*
 * Lowercases UTF-8 text by decoding each code point, mapping it through the C library's Unicode
 * tables and encoding it again, independent of the process locale.
 */
#include "engine/text_case.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "engine/ascii.h"

namespace engine {
namespace {

// The C library's Unicode tables, whatever locale the process runs in.
locale_t UnicodeLocale() {
  // Created once, on first use, and kept for the life of the process. It is null where the system
  // has no "C.UTF-8" locale.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// The code point at `at` and its length in bytes; 0 bytes for no UTF-8.
size_t Decode(std::string_view s, size_t at, uint32_t* cp) {
  const auto c = static_cast<unsigned char>(s[at]);
  size_t n;
  if (c < 0x80) n = 1, *cp = c;
  else if ((c & 0xe0) == 0xc0) n = 2, *cp = c & 0x1f;
  else if ((c & 0xf0) == 0xe0) n = 3, *cp = c & 0x0f;
  else if ((c & 0xf8) == 0xf0) n = 4, *cp = c & 0x07;
  else return 0;
  if (at + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xc0) != 0x80) return 0;
    *cp = (*cp << 6) | (b & 0x3f);
  }
  // The smallest code point for each length, refusing overlong forms: bytes C0 80 decode to 0,
  // below 0x80 for two bytes. Surrogates are refused too.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (*cp < kMin[n] || *cp > 0x10ffff || (*cp >= 0xd800 && *cp <= 0xdfff)) return 0;
  return n;
}

void Encode(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xc0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xe0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

}  // namespace

std::string ToLowerUnicode(std::string_view utf8) {
  const locale_t locale = UnicodeLocale();
  // Without the tables only ASCII letters are lowered.
  if (!locale) return ToLowerAscii(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = Decode(utf8, at, &cp);
    if (n == 0) {
      // An invalid byte is copied unchanged and decoding resumes at the next one, so the loop
      // always advances.
      out += utf8[at++];
      continue;
    }
    Encode(static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), locale)), &out);
    at += n;
  }
  return out;
}

}  // namespace engine
