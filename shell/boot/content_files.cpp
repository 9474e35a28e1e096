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

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why) {
  // Short whatever the target's length, and in a form no stored name has.
  const size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".part-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const std::string& what, int err) {
    if (why) *why = what + ": " + std::strerror(err);
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  ::fchmod(fd, 0644);
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + path, errno);
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot write " + path, errno);
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return fail("cannot write " + path, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, errno);
  return true;
}

namespace ContentFiles {

std::string_view FolderOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

bool MakeFolders(const std::string& root, std::string_view relativeFolder, std::string* why) {
  std::string path = root;
  if (!path.empty() && path.back() != '/') path += '/';
  size_t start = 0;
  while (start < relativeFolder.size()) {
    size_t slash = relativeFolder.find('/', start);
    if (slash == std::string_view::npos) slash = relativeFolder.size();
    path.append(relativeFolder.substr(start, slash - start));
    start = slash + 1;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        if (why) *why = "cannot check " + path + ": " + std::strerror(errno);
        return false;
      }
      if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        if (why) *why = "cannot create the folder " + path + ": " + std::strerror(errno);
        return false;
      }
      // Made now, or by someone else meanwhile: look again.
      if (::lstat(path.c_str(), &st) != 0) {
        if (why) *why = "cannot check " + path + ": " + std::strerror(errno);
        return false;
      }
    }
    if (S_ISLNK(st.st_mode)) {
      if (why) *why = path + " is a symbolic link";
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (why) *why = path + " is not a folder";
      return false;
    }
    path += '/';
  }
  return true;
}

bool EmptyFolderExcept(const std::string& root, const std::string& keep, std::string* why) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != keep) entries.push_back(it->path());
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

bool IsTemporaryName(std::string_view fileName) {
  constexpr std::string_view kMark = ".part-";
  constexpr size_t kRandom = 6;  // mkostemp's XXXXXX
  if (fileName.size() != kMark.size() + kRandom || fileName.substr(0, kMark.size()) != kMark) return false;
  for (char c : fileName.substr(kMark.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

size_t RemoveTemporaryFiles(const std::string& root, std::string* why) {
  std::error_code ec;
  std::vector<fs::path> found;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError) || it->is_symlink(typeError)) {
      if (IsTemporaryName(it->path().filename().string())) found.push_back(it->path());
    }
  }
  if (ec && why) *why = "cannot list " + root + ": " + ec.message();
  size_t removed = 0;
  for (const fs::path& path : found) {
    std::error_code removeError;
    if (fs::remove(path, removeError)) ++removed;
    else if (removeError && why) *why = "cannot remove " + path.string() + ": " + removeError.message();
  }
  return removed;
}

}  // namespace ContentFiles
}  // namespace shell
