/*
 * Stores form fields in order and encodes them into one request body string each time data() is
 * called.
 */
#include <string>
#include <string_view>

#include "engine/net/web_request.h"

namespace engine {

void WebForm::AddField(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

std::string WebForm::Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so bytes from 0x80 up give valid table indexes; "a b&c" becomes "a+b%26c".
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string WebForm::data() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    // The first pair adds at least "=", so even an empty name is followed by a separator.
    if (!out.empty()) out += '&';
    out += Encode(name);
    out += '=';
    out += Encode(value);
  }
  return out;
}

}  // namespace engine
