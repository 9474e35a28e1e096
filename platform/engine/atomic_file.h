#pragma once
// Replacing a file whole or not at all. The bytes go to a new temporary file
// beside the target (".part-XXXXXX" in its folder, made exclusively, so it neither
// follows a link nor clobbers a file), are flushed to disk and renamed over
// the target, and the rename is flushed too: a reader, or the next run after
// a crash, sees the old file or the new one, never a part. On any failure the
// temporary file is removed and the target left as it was.
//
// Missing folders are made one at a time and each is checked to be a real
// folder, never a link. Folders that exist are used as they are, except below
// `root`, where a symbolic link or a non-folder on the way is refused: writes
// meant for a data folder stay inside it.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace engine {

struct FileWriteOptions {
  mode_t mode = 0644;  // permission bits of the new file
  std::string root;    // "" or a folder the target must stay below
};

// Why a write failed: the step and the system's reason.
struct FileWriteError {
  enum class Step { Folder, Create, Write, Replace };
  Step step = Step::Create;
  // "No space left on device"; for Folder the whole text ("<folder> is a
  // symbolic link", "cannot create the folder <folder>: ...").
  std::string reason;

  // "cannot create a temporary file beside <path>: <reason>", "cannot write
  // <path>: <reason>", "cannot replace <path>: <reason>", or the reason of a
  // folder.
  std::string Describe(const std::string& path) const;
};

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileWriteError* error,
                         const FileWriteOptions& options = {});
// The same, with the error as Describe gives it.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why,
                         const FileWriteOptions& options = {});

// The same steps for bytes that arrive over time (downloads): Open, Write as
// often as needed, Finish (flush and close; the temporary file can then be
// checked), Commit. Destroyed or discarded before Commit, it removes the
// temporary file. Not thread-safe; one target per object.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Discards what an earlier Open left, makes the folders, creates the
  // temporary file.
  bool Open(const std::string& path, FileWriteError* error, const FileWriteOptions& options = {});
  bool Write(std::string_view bytes, FileWriteError* error);
  bool Finish(FileWriteError* error);
  // Finishes when not done yet, then renames over the target.
  bool Commit(FileWriteError* error);
  void Discard();

  bool isOpen() const { return !temporaryPath_.empty(); }
  const std::string& path() const { return path_; }
  // "" when nothing is open.
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  std::string path_;
  std::string temporaryPath_;
  int fd_ = -1;
};

// Makes the folders of `relativeFolder` ("/"-separated, may be empty) below
// `root`, which must exist, refusing a symbolic link or a non-folder on the
// way. False and a reason ("<path> is a symbolic link") when refused or a
// folder cannot be made.
bool MakeFolders(const std::string& root, std::string_view relativeFolder, std::string* why);

// True for a temporary name this file's writers make beside a target:
// ".part-" and six letters or digits. Stores refuse such names, so no
// stored file has one and a leftover can be told apart.
bool IsTemporaryName(std::string_view fileName);

}  // namespace engine
