/*
 * Copies the text between matches and the replacements into a new string in one forward pass.
 */
#include "engine/replace_all.h"

namespace engine {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    if (out.empty()) out.reserve(text.size() + to.size());
    out.append(text, pos, hit - pos);
    out += to;
  }
  // A hit moves pos past a non-empty match, so zero means none.
  if (pos == 0) return std::string(text);
  out.append(text, pos, std::string_view::npos);
  return out;
}

}  // namespace engine
