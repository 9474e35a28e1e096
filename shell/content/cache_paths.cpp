/*
 * Turns an item's identifier into a checked path relative to the cache folder, tests on disk that
 * such a path leads to a plain file, and builds file and request URLs. CacheRelativePath judges
 * the text alone and throws on a bad one; IsPlainCachedFile asks the file system and answers false
 * instead. The functions share no state.
 */
#include "shell/content/cache_paths.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "engine/log.h"
#include "shell/boot/content_files.h"
#include "shell/content/cache_manager.h"

namespace shell {

std::string CacheRelativePath(std::string_view identifyId) {
  // Cut at the first NUL, so the messages below show just the part before it; without one, find
  // gives npos and substr keeps the whole identifier.
  const std::string shown = engine::Log::Value(identifyId.substr(0, identifyId.find('\0')));
  if (identifyId.find('\0') != std::string_view::npos)
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "...': it holds a NUL byte");
  const size_t first = identifyId.find_first_not_of('/');
  if (first == std::string_view::npos)
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it names no file");
  std::string relative(identifyId.substr(first));
  // With the leading slashes gone, this catches a root name, such as a drive letter on platforms
  // whose paths have one.
  if (std::filesystem::path(relative).is_absolute() || std::filesystem::path(relative).has_root_name())
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it is absolute");
  // The "<=" also visits the empty segment after a trailing "/": for "a/", at runs 0, then 2, then
  // 3 and stops.
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('/', at);
    if (end == std::string::npos) end = relative.size();
    // Whole segments are compared, so "a/../b" is refused while "..a" passes.
    if (relative.compare(at, end - at, "..") == 0 && end - at == 2)
      throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it leaves the cache folder");
    if (ContentFiles::IsTemporaryName(std::string_view(relative).substr(at, end - at)))
      throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it is named like a temporary file");
    at = end + 1;
  }
  return relative;
}

std::string FileUrl(const std::string& absolutePath) { return "file://" + absolutePath; }

bool IsPlainCachedFile(const std::string& root, std::string_view relative) {
  std::string path = root;
  // Each round adds one segment and checks it before going deeper. An empty `relative` or a
  // trailing "/" ends on a folder, which is not a regular file, so the answer is false.
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('/', at);
    if (end == std::string_view::npos) end = relative.size();
    path += "/";
    path.append(relative.substr(at, end - at));
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    const bool last = end == relative.size();
    if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return false;  // a link is neither
    at = end + 1;
  }
  return true;
}

std::string NormalizedUrl(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return url;
  // Starts as the given URL, so a failure in any later step returns it unchanged.
  std::string out = url;
  // The path is a name: a "%" in it is a percent sign. libcurl's encoding
  // escapes spaces, control bytes and non-ASCII bytes but keeps "%" as it is.
  std::string escaped = url;
  const size_t scheme = escaped.find("://");
  // The search starts behind "://", so the slashes of the scheme are not taken for the start of
  // the path.
  const size_t pathStart = scheme == std::string::npos ? std::string::npos : escaped.find('/', scheme + 3);
  if (pathStart != std::string::npos) {
    const size_t pathEnd = std::min(escaped.find('?', pathStart), escaped.find('#', pathStart));
    for (size_t i = pathStart; i < std::min(pathEnd, escaped.size()); ++i)
      if (escaped[i] == '%') escaped.insert(i + 1, "25"), i += 2;
  }
  if (curl_url_set(parsed, CURLUPART_URL, escaped.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK && text) out = text;
    // libcurl allocated the text, so it goes back through curl_free, which accepts null; `out`
    // already holds a copy.
    curl_free(text);
  }
  curl_url_cleanup(parsed);
  return out;
}

}  // namespace shell
