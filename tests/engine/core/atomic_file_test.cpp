// Replacing a file whole: the one writer every layer uses.
#include "engine/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/test_player.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks that writing a file either puts the complete new bytes at the target or leaves what was
// there, with no temporary file left behind. A table of folder layouts drives WriteFileAtomically
// through targets it must accept and refuse, with and without a root that confines it. Further
// tests cover the file mode and a write that fails part way, then take AtomicFile by hand through
// Open, Write, Finish and Commit. Each test works in temporary folders of its own.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below `dir` that a writer left as a temporary name.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  // The iterator does not follow links to folders, so files behind a link are not found from here.
  for (auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename().string().find(".part-") != std::string::npos) found.push_back(entry.path());
  return found;
}

// One row of the table: `setUp` builds the layout and names the target, and the other fields say
// how to call the writer and what must hold afterwards.
struct WriteCase {
  const char* name;
  // Prepares the folders; returns the target below `dir`.
  std::function<std::string(testsupport::TempDir& dir, testsupport::TempDir& outside)> setUp;
  bool useRoot;              // the target must stay below `dir`
  bool written;              // the write succeeds and the target holds the new bytes
  std::string why;           // the start of the error ("" when written); "{target}" and "{dir}" are filled in
  std::string outsideAfter;  // what "outside/victim" holds afterwards ("" : not made)
};

// Replaces each key until none is left, so with the folder /tmp/x the text "{dir}/lua is a
// symbolic link" becomes "/tmp/x/lua is a symbolic link". The search restarts from the front each
// time, so a value must not contain its own key or the loop would not end.
std::string Fill(std::string text, const std::string& target, const std::string& dir) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{target}", target}, {"{dir}", dir}})
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

TEST(WriteFileAtomicallyTest, WritesOrRefusesAsTheFolderAllows) {
  const WriteCase cases[] = {
      {"new file", [](auto& dir, auto&) { return dir.str() + "/files.txt"; }, false, true, "", ""},
      {"replace", [](auto& dir, auto&) { return dir.Write("files.txt", "an old and longer text"); }, false, true, "",
       ""},
      {"missing folders are made", [](auto& dir, auto&) { return dir.str() + "/lua/64/Main.lua"; }, false, true, "",
       ""},
      {"missing folders below the root", [](auto& dir, auto&) { return dir.str() + "/lua/64/Main.lua"; }, true, true,
       "", ""},
      {"a file where a folder should be",
       [](auto& dir, auto&) {
         dir.Write("lua", "a file");
         return dir.str() + "/lua/Main.lua";
       },
       false, false, "cannot create a temporary file beside {target}: Not a directory", ""},
      {"a folder where the file should be",
       [](auto& dir, auto&) {
         // Writing a file inside makes files.txt a folder that is not empty, which a rename cannot
         // replace with a file. The expected text stops before the system's reason.
         dir.Write("files.txt/inner", "kept");
         return dir.str() + "/files.txt";
       },
       false, false, "cannot replace {target}: ", ""},
      {"the folder is a link below the root",
       [](auto& dir, auto& outside) {
         // Following this link would put the file in `outside`, beyond the root.
         fs::create_symlink(outside.path(), dir.path() / "lua");
         return dir.str() + "/lua/victim";
       },
       true, false, "{dir}/lua is a symbolic link", ""},
      {"a link on the way below the root",
       [](auto& dir, auto& outside) {
         // Here the link is not the target's own folder but the one above it, and "64" does not
         // exist yet. Looking at the last folder alone would miss it.
         fs::create_symlink(outside.path(), dir.path() / "lua");
         return dir.str() + "/lua/64/victim";
       },
       true, false, "{dir}/lua is a symbolic link", ""},
      {"a folder link the caller chose is used",
       [](auto& dir, auto& outside) {
         // The same layout as the refused case, but without a root: the link is followed and the
         // bytes arrive in `outside`.
         fs::create_symlink(outside.path(), dir.path() / "lua");
         return dir.str() + "/lua/victim";
       },
       false, true, "", "new bytes"},
      {"a target outside the root", [](auto&, auto& outside) { return outside.str() + "/victim"; }, true, false,
       "{target} is not inside {dir}", ""},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir, outside;
    const std::string target = c.setUp(dir, outside);
    // With an error code, a target that cannot be looked up counts as no file instead of throwing.
    std::error_code ec;
    const bool wasFile = fs::is_regular_file(target, ec);
    const std::string before = wasFile ? ReadFile(target) : "";
    std::ifstream reader(target, std::ios::binary);  // opened before the write: keeps the old bytes

    FileWriteOptions options;
    if (c.useRoot) options.root = dir.str();
    std::string why;
    const bool ok = WriteFileAtomically(target, "new bytes", &why, options);

    EXPECT_EQ(ok, c.written) << why;
    if (c.written) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(ReadFile(target), "new bytes");
      EXPECT_FALSE(fs::is_symlink(target));
      struct stat st;
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be
      // exactly 0644 when the options name none.
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    } else {
      EXPECT_EQ(why.rfind(Fill(c.why, target, dir.str()), 0), 0u) << why;
    }
    if (wasFile) {
      // The open stream still refers to the old file. A rename leaves that file's bytes alone,
      // whereas rewriting the target in place would change what is read here.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), before);
    }
    const fs::path victim = outside.path() / "victim";
    if (c.outsideAfter.empty()) {
      EXPECT_FALSE(fs::exists(victim));
    } else {
      EXPECT_EQ(outside.Read("victim"), c.outsideAfter);
    }
    EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>());
    // Searched separately because the walk of `dir` stops at the link.
    EXPECT_EQ(Leftovers(outside.path()), std::vector<std::string>());
  }
}

TEST(WriteFileAtomicallyTest, KeepsTheModeItIsGiven) {
  testsupport::TempDir dir;
  const std::string path = dir.str() + "/key.pem";
  std::string why;
  FileWriteOptions ownerOnly;
  ownerOnly.mode = 0600;
  ASSERT_TRUE(WriteFileAtomically(path, "secret", &why, ownerOnly)) << why;
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file size limit makes write() fail part way, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ ends the process by default. Ignored, it lets write() fail with EFBIG, which is the
    // "File too large" expected below.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Lowering just the soft limit lets the destructor raise it again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(WriteFileAtomicallyTest, AWriteFailureLeavesTheOldFile) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("files.txt", "old");
  FileWriteError error;
  bool ok = true;
  {
    // The limit holds for the whole process, so its scope covers the one call and ends before the
    // checks. Of the 64 bytes at most 8 fit, so the failure comes in the middle of the data.
    FileSizeLimit limit(8);
    ok = WriteFileAtomically(path, std::string(64, 'x'), &error);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(error.step, FileWriteError::Step::Write);
  // The message names the target the caller asked for, not the temporary file.
  EXPECT_EQ(error.Describe(path), "cannot write " + path + ": File too large");
  EXPECT_EQ(dir.Read("files.txt"), "old");
  EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>());
}

TEST(AtomicFileTest, ReplacesOnlyOnCommit) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("bundle.unity3d", "old");
  {
    // The inner scope destroys the file without a commit, which must remove the temporary one.
    AtomicFile file;
    FileWriteError error;
    ASSERT_TRUE(file.Open(path, &error)) << error.reason;
    ASSERT_TRUE(file.Write("ne", &error));
    ASSERT_TRUE(file.Write("w", &error));
    ASSERT_TRUE(file.Finish(&error));
    // Finished but not committed: the bytes can be checked where they are.
    EXPECT_TRUE(IsTemporaryName(fs::path(file.temporaryPath()).filename().string())) << file.temporaryPath();
    EXPECT_EQ(ReadFile(file.temporaryPath()), "new");
    EXPECT_EQ(dir.Read("bundle.unity3d"), "old");
  }  // dropped: nothing replaced, nothing left
  EXPECT_EQ(dir.Read("bundle.unity3d"), "old");
  EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>());

  AtomicFile file;
  FileWriteError error;
  ASSERT_TRUE(file.Open(path, &error));
  ASSERT_TRUE(file.Write("new", &error));
  // Commit is called without Finish this time, so it has to work straight after the last write.
  ASSERT_TRUE(file.Commit(&error)) << error.reason;
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(dir.Read("bundle.unity3d"), "new");
  EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>());
}

TEST(AtomicFileTest, TemporaryNamesAreOnlyTheOnesTheWritersMake) {
  struct Case {
    const char* name;
    bool temporary;
  };
  // The accepted name is ".part-" and six letters or digits. Refused are a name with something
  // before the mark, one with five characters and one with a dash among the six.
  for (const Case& c : {Case{".part-Xk2p9Q", true}, Case{"Main.lua.part-abcdef", false}, Case{".part-abcde", false},
                        Case{".part-abc-ef", false}, Case{"Main.lua", false}})
    EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

}  // namespace
