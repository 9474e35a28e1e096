#pragma once
// Where a cached item lives and where its request goes.
#include <string>
#include <string_view>

namespace shell {

// The identifier path without its leading "/" characters: the item's file
// below the cache folder. Throws CacheRequestError (cache_manager.h) for a
// path that names no file or would leave the folder: empty, a NUL byte, a
// ".." segment, or still absolute once the leading "/" are dropped.
std::string CacheRelativePath(std::string_view identifyId);

// "file://" + the absolute path ("file:///data/...").
std::string FileUrl(const std::string& absolutePath);

// The URL in its normalised absolute form (dot segments resolved, scheme and
// host as the URL parser writes them); a URL the parser refuses is returned
// as given, and its request then fails with the transfer's own error.
std::string NormalizedUrl(const std::string& url);

}  // namespace shell
