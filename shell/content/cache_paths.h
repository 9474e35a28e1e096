#pragma once
// Where a cached item lives and where its request goes.
#include <string>
#include <string_view>

namespace shell {

// The identifier path without its leading "/" characters: the item's file
// below the cache folder. Throws CacheRequestError (cache_manager.h) for a
// path that names no file or would leave the folder: empty, a NUL byte, a
// ".." segment, a segment named like a temporary file
// (ContentFiles::IsTemporaryName), or still absolute once the leading "/"
// are dropped.
std::string CacheRelativePath(std::string_view identifyId);

// "file://" + the absolute path ("file:///data/...").
std::string FileUrl(const std::string& absolutePath);

// True when `relative` names a regular file below `root` reached through
// folders only: a symbolic link on the way (or as the file) is not read.
bool IsPlainCachedFile(const std::string& root, std::string_view relative);

// The URL in its normalised absolute form (dot segments resolved, scheme and
// host as the URL parser writes them) with what a URL cannot hold escaped:
// spaces, control and non-ASCII bytes, and "%" in the path (a name's percent
// sign) become %XX. A URL the parser refuses is returned as given, and its
// request then fails with the transfer's own error.
std::string NormalizedUrl(const std::string& url);

}  // namespace shell
