#pragma once
// Checks for relative paths that come from outside (server lists, scripts,
// archives) before they are joined to a folder.
#include <string_view>

namespace engine {

// True when `relative` names something inside the folder it will be joined
// to: not empty, not absolute, no drive letter, no backslash, no "." or ".."
// segment and no empty segment ("a//b").
bool IsSafeRelativePath(std::string_view relative);

}  // namespace engine
