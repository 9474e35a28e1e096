#pragma once
// What an input field accepts, character by character, and how it shows
// and asks for it:
//   Standard       anything but control characters
//   IntegerNumber  digits, a leading minus
//   DecimalNumber  digits, a leading minus, one decimal point
//   Alphanumeric   ASCII letters and digits
//   Name           letters, single spaces and apostrophes between them;
//                  the first letter of each word is made upper case
//   EmailAddress   what an address may hold: ASCII letters, digits, one
//                  "@", the punctuation allowed before it, no two dots in a row
//   Password       as Standard, shown masked
//   Pin            digits, shown masked
#include <string_view>

namespace engine {

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };

namespace ContentRules {

// The character to insert at code point `caret` of `text` for a typed
// `c`: `c` itself, a replacement, or 0 when it is refused.
char32_t Validate(ContentType type, std::string_view text, size_t caret, char32_t c);
bool Masked(ContentType type);

}  // namespace ContentRules
}  // namespace engine
