/*
 * Writes a file by filling a temporary one in the target's folder and renaming it over the target.
 * Open prepares the folder and creates the temporary file, Write appends, Finish flushes and
 * closes, and Commit renames; the one-call form runs these in a row. The descriptor and the
 * temporary path together hold the state: both are set while writing, only the path after Finish,
 * and neither after a successful Commit or a Discard.
 */
#include "engine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {
namespace {

bool Fail(FileWriteError* error, FileWriteError::Step step, std::string reason) {
  if (error) *error = {step, std::move(reason)};
  return false;
}

// Takes the code as a value, since clean-up between the failing call and the report may overwrite
// errno.
bool FailErrno(FileWriteError* error, FileWriteError::Step step, int code) {
  return Fail(error, step, std::strerror(code));
}

// "a.txt" gives ".", "/a.txt" gives "/" and "x/a.txt" gives "x".
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder of `path` and what is missing above it. Without a root,
// the deepest folder that exists is where making starts.
bool PrepareFolder(const std::string& path, const FileWriteOptions& options, FileWriteError* error) {
  std::string root = options.root;
  std::string folder = FolderOfPath(path);
  if (!root.empty()) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The match must end on a folder boundary: for root /data, /data/a passes because a slash
    // follows the prefix, while /database fails on its b. The root / has its own case, as its
    // slash is already part of the prefix.
    const bool inside = folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                           (root == "/" || folder[root.size()] == '/'));
    if (!inside) return Fail(error, FileWriteError::Step::Folder, path + " is not inside " + root);
  } else {
    root = folder;
    struct stat st;
    // Climbs only while folders are missing: for /x/y/z with just /x there, it goes through /x/y
    // and stops at /x. Any other error ends the climb too.
    while (::stat(root.c_str(), &st) != 0 && errno == ENOENT && root != "." && root != "/") {
      const size_t slash = root.rfind('/');
      root = slash == std::string::npos ? "." : slash == 0 ? "/" : root.substr(0, slash);
    }
    if (root == folder) return true;  // exists (or cannot be looked at: creating the file says why)
  }
  std::string_view relative(folder);
  relative.remove_prefix(std::min(relative.size(), root.size()));
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  std::string why;
  if (!MakeFolders(root, relative, &why)) return Fail(error, FileWriteError::Step::Folder, std::move(why));
  return true;
}

// Makes the rename itself durable; a folder that cannot be opened is left as it is.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FileWriteError::Describe(const std::string& path) const {
  switch (step) {
    case Step::Folder: return reason;
    case Step::Create: return "cannot create a temporary file beside " + path + ": " + reason;
    case Step::Write: return "cannot write " + path + ": " + reason;
    case Step::Replace: return "cannot replace " + path + ": " + reason;
  }
  return reason;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileWriteError* error,
                         const FileWriteOptions& options) {
  AtomicFile file;
  // The chain stops at the first failure, and the local AtomicFile then removes the temporary file
  // in its destructor.
  return file.Open(path, error, options) && file.Write(bytes, error) && file.Commit(error);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why,
                         const FileWriteOptions& options) {
  FileWriteError error;
  // The type of &error picks the overload above, so this does not call itself.
  if (WriteFileAtomically(path, bytes, &error, options)) return true;
  if (why) *why = error.Describe(path);
  return false;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& path, FileWriteError* error, const FileWriteOptions& options) {
  // A reused object has to let go of its old descriptor and temporary file before their members
  // are overwritten.
  Discard();
  path_ = path;
  if (!PrepareFolder(path, options, error)) return false;
  // Short whatever the target's length (names stop at 255 bytes), and in a
  // form no stored name has: the caches and content lists refuse it.
  const size_t slash = path.rfind('/');
  // data/a.txt gives data/.part-XXXXXX. Staying in the target's folder matters because rename
  // cannot move a file to another file system.
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".part-XXXXXX";
  // mkostemp replaces the X's in place, so temp holds the real name afterwards.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return FailErrno(error, FileWriteError::Step::Create, errno);
  fd_ = fd;
  temporaryPath_ = std::move(temp);
  // mkostemp creates the file readable and writable by its owner alone. fchmod is not reduced by
  // the umask, so the file gets options.mode as given.
  if (::fchmod(fd_, options.mode) != 0) {
    // Saved first, because close and unlink inside Discard may change errno.
    const int code = errno;
    Discard();
    return FailErrno(error, FileWriteError::Step::Create, code);
  }
  return true;
}

bool AtomicFile::Write(std::string_view bytes, FileWriteError* error) {
  if (fd_ < 0) return FailErrno(error, FileWriteError::Step::Write, EBADF);
  while (!bytes.empty()) {
    // write may take only part of the bytes: if it takes 4 of 10, the loop goes on with the other
    // 6. An interrupted call is repeated, and a return of 0 is reported as a full disk instead of
    // being tried again without end.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FailErrno(error, FileWriteError::Step::Write, n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool AtomicFile::Finish(FileWriteError* error) {
  // A call after a successful Finish returns true, because the temporary path is still set. With
  // nothing open it fails with EBADF.
  if (fd_ < 0) return isOpen() || FailErrno(error, FileWriteError::Step::Write, EBADF);
  const bool synced = ::fsync(fd_) == 0;
  const int syncError = errno;
  // The file is closed even when the flush failed, and each errno is saved before the next call
  // can replace it. fd_ is reset before any return, so Discard cannot close the same number again
  // when it may already belong to another file.
  const bool closed = ::close(fd_) == 0;
  const int closeError = errno;
  fd_ = -1;
  if (!synced) return FailErrno(error, FileWriteError::Step::Write, syncError);
  if (!closed) return FailErrno(error, FileWriteError::Step::Write, closeError);
  return true;
}

bool AtomicFile::Commit(FileWriteError* error) {
  if (!isOpen()) return FailErrno(error, FileWriteError::Step::Write, EBADF);
  if (fd_ >= 0 && !Finish(error)) return false;
  if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0)
    return FailErrno(error, FileWriteError::Step::Replace, errno);
  // The temporary name is gone after the rename, so Discard must not unlink it. A failed rename
  // leaves it set, and the destructor still removes the file.
  temporaryPath_.clear();
  SyncFolder(FolderOfPath(path_));
  return true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

bool MakeFolders(const std::string& root, std::string_view relativeFolder, std::string* why) {
  // With root /data and folder a/b, this checks or makes /data/a, then /data/a/b. An empty
  // relativeFolder makes nothing and succeeds without looking at root.
  std::string path = root;
  if (!path.empty() && path.back() != '/') path += '/';
  size_t start = 0;
  while (start < relativeFolder.size()) {
    size_t slash = relativeFolder.find('/', start);
    if (slash == std::string_view::npos) slash = relativeFolder.size();
    path.append(relativeFolder.substr(start, slash - start));
    start = slash + 1;
    struct stat st;
    // lstat describes the entry itself. stat would follow a symbolic link and hide it from the
    // check below.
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

bool IsTemporaryName(std::string_view fileName) {
  constexpr std::string_view kMark = ".part-";
  constexpr size_t kRandom = 6;  // mkostemp's XXXXXX
  // The name must have exactly 12 characters: .part-a1B2c3 passes, .part-a1B2c is too short.
  if (fileName.size() != kMark.size() + kRandom || fileName.substr(0, kMark.size()) != kMark) return false;
  for (char c : fileName.substr(kMark.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace engine
