/*
 * Turns the identifier path and URL a caller gives into a file below the cache folder and the
 * addresses to request. The path checks work on the text alone, without touching the disk, and a
 * refusal throws before any path is returned.
 */
#include "shell/content/cache_paths.h"

#include <curl/curl.h>

#include <filesystem>

#include "shell/content/cache_manager.h"

namespace shell {

std::string CacheRelativePath(std::string_view identifyId) {
  // Cut at the first NUL so the messages below hold printable text; without one, find gives npos
  // and the whole path is kept.
  const std::string shown(identifyId.substr(0, identifyId.find('\0')));
  if (identifyId.find('\0') != std::string_view::npos)
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "...': it holds a NUL byte");
  const size_t first = identifyId.find_first_not_of('/');
  if (first == std::string_view::npos)
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it names no file");
  std::string relative(identifyId.substr(first));
  if (std::filesystem::path(relative).is_absolute() || std::filesystem::path(relative).has_root_name())
    throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it is absolute");
  // Compares whole segments, so "a/.." is refused at its second segment while "a..b" passes.
  for (size_t at = 0; at <= relative.size();) {
    size_t end = relative.find('/', at);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(at, end - at, "..") == 0 && end - at == 2)
      throw CacheRequestError("CacheManager: refused cache path '" + shown + "': it leaves the cache folder");
    at = end + 1;
  }
  return relative;
}

std::string FileUrl(const std::string& absolutePath) { return "file://" + absolutePath; }

std::string NormalizedUrl(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return url;
  std::string out = url;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK && text) out = text;
    // text is still null when the read failed, which curl_free accepts.
    curl_free(text);
  }
  curl_url_cleanup(parsed);
  return out;
}

}  // namespace shell
