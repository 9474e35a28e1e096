/*
 * Splits content names and clears old files out of the data folder. Both removers collect paths
 * first and delete afterwards, so no folder changes while it is being iterated. Filesystem
 * failures come back through error codes and an optional `why`: emptying stops at the first one,
 * while temporary-file removal carries on.
 */
#include "shell/boot/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace shell {

namespace fs = std::filesystem;

namespace ContentFiles {

// The result points into `name` and must not outlive it; a bare "Main.lua" gives an empty view.
std::string_view FolderOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

bool EmptyFolderExcept(const std::string& root, const std::string& keep, std::string* why) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != keep) entries.push_back(it->path());
  // A failed listing returns before anything is removed.
  if (ec) {
    if (why) *why = "cannot list " + root + ": " + ec.message();
    return false;
  }
  for (const fs::path& entry : entries) {
    // remove_all removes a link itself, never what it points to.
    fs::remove_all(entry, ec);
    if (ec) {
      if (why) *why = "cannot remove " + entry.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

size_t RemoveTemporaryFiles(const std::string& root, std::string* why) {
  std::error_code ec;
  std::vector<fs::path> found;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Separate from `ec`, so a failed type query does not end the walk. is_directory follows
    // links, so the symlink test keeps links to folders eligible.
    std::error_code typeError;
    if (!it->is_directory(typeError) || it->is_symlink(typeError)) {
      if (IsTemporaryName(it->path().filename().string())) found.push_back(it->path());
    }
  }
  if (ec && why) *why = "cannot list " + root + ": " + ec.message();
  size_t removed = 0;
  for (const fs::path& path : found) {
    std::error_code removeError;
    // False without an error means the path was already gone: neither counted nor reported.
    if (fs::remove(path, removeError)) ++removed;
    else if (removeError && why) *why = "cannot remove " + path.string() + ": " + removeError.message();
  }
  return removed;
}

}  // namespace ContentFiles
}  // namespace shell
