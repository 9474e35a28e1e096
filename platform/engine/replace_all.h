#pragma once
// Text substitution for templates, markup and request bodies.
#include <string>
#include <string_view>

namespace engine {

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning what was inserted. An empty `from` replaces nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace engine
