#pragma once
// Lower-casing names by Unicode rules (bundle and panel names are lower-cased
// before they become file names, and a script may write "ÜBERPOP").
#include <string>
#include <string_view>

namespace engine {

// Each character of the UTF-8 text mapped to its Unicode lower case (the
// simple one-to-one mapping); bytes that are no UTF-8 stay as they are.
std::string ToLowerUnicode(std::string_view utf8);

}  // namespace engine
