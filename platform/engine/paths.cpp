/*
 * Judges a relative path by its text alone, without asking the file system, first as a whole and
 * then segment by segment.
 */
#include "engine/paths.h"

namespace engine {

bool IsSafeRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos) return false;
  if (relative.size() >= 2 && relative[1] == ':') return false;  // "C:..."
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    const std::string_view segment =
        relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // "a/b/" fails here as well, because the segment after its last slash is empty.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace engine
