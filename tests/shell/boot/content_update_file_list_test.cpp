// The file list format, the checks on names and text, the atomic file
// write and the request stamp; and the demo package's own list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "shell/boot/content_files.h"
#include "shell/boot/file_list.h"
#include "shell/common/util.h"
#include "support/param_name.h"
#include "support/test_player.h"

using namespace shell;
namespace fs = std::filesystem;

namespace {

// Thirty-two lower-case hex digits, the only md5 form ParseLine accepts here. ParseLineTest
// compares each accepted entry with this value, so a new accepted case has to build its line from
// it.
const std::string kMd5 = "0123456789abcdef0123456789abcdef";

struct LineCase {
  std::string line;
  bool trimName;
  std::optional<std::string> name;  // nullopt: malformed
  std::string why;
};

class ParseLineTest : public ::testing::TestWithParam<LineCase> {};

// A case without a name expects a refusal, and then only the reason is compared. It returns early
// because a refused line has no entry to read. For accepted lines the reason is printed on failure
// but not checked, so their why column stays empty.
TEST_P(ParseLineTest, SplitsNameAndMd5) {
  const LineCase& c = GetParam();
  std::string why;
  auto entry = FileList::ParseLine(c.line, c.trimName, &why);
  if (!c.name) {
    EXPECT_FALSE(entry) << c.line;
    EXPECT_EQ(why, c.why);
    return;
  }
  ASSERT_TRUE(entry) << why;
  EXPECT_EQ(entry->name, *c.name);
  EXPECT_EQ(entry->md5, kMd5);
}

// A trailing CR is dropped and fields after a second '|' are ignored, so
// "a.unity3d|<md5>|1234|extra" still yields "a.unity3d". The name loses its outer spaces only with
// trimName: " a.lua " stays as it is without it, while a lone space with it becomes an empty name
// and is refused. A missing md5 and an upper-case one give different reasons.
INSTANTIATE_TEST_SUITE_P(Lines, ParseLineTest,
                         ::testing::Values(LineCase{"lua/64/Main.lua|" + kMd5, false, "lua/64/Main.lua", ""},
                                           LineCase{"lua/64/Main.lua|" + kMd5 + "\r", false, "lua/64/Main.lua", ""},
                                           LineCase{"a.unity3d|" + kMd5 + "|1234|extra", false, "a.unity3d", ""},
                                           LineCase{" a.lua |  " + kMd5 + " ", true, "a.lua", ""},
                                           LineCase{" a.lua |" + kMd5, false, " a.lua ", ""},
                                           LineCase{"a.lua", false, std::nullopt, "no '|' between name and md5"},
                                           LineCase{" |" + kMd5, true, std::nullopt, "empty name"},
                                           LineCase{"a.lua|", false, std::nullopt, "the md5 is not 32 hex digits"},
                                           LineCase{"a.lua|0123456789ABCDEF0123456789ABCDEF", false, std::nullopt,
                                                    "the md5 is not 32 lower-case hex digits"}));

// An empty line in the middle is kept, so "a\n\nb" gives three pieces and each piece's index still
// matches its line in the text. Only the empty piece after a final LF goes, and an empty text has
// no lines at all.
TEST(FileListTest, LinesDropTheCrAndTheEmptyPieceAfterTheLastLf) {
  EXPECT_EQ(FileList::Lines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(FileList::Lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(FileList::Lines("").empty());
}

// The ESC byte must come out as the four visible characters \x1b, so that a broken list cannot
// send control sequences to a terminal or log. A line of 500 characters is cut until the whole
// message is under 200 bytes, and its end shows "..." inside the closing quote.
TEST(FileListTest, LineErrorShowsControlBytesAndShortensLongLines) {
  EXPECT_EQ(FileList::LineError("files.txt", 3, "no '|' between name and md5", "a\x1b[2Jb"),
            "files.txt line 3: no '|' between name and md5: 'a\\x1b[2Jb'");
  const std::string error = FileList::LineError("files.txt", 1, "why", std::string(500, 'x'));
  EXPECT_LT(error.size(), 200u);
  EXPECT_EQ(error.substr(error.size() - 4), "...'");
}

struct NameCase {
  const char* name;
  bool safe;
};

class SafeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNameTest, KeepsNamesInsideTheDataFolder) {
  EXPECT_EQ(FileList::IsSafeName(GetParam().name), GetParam().safe) << GetParam().name;
}

// Names are judged by whole path components. "a..b/c" passes because ".." is only part of a
// component, while "lua/../../x" has it as one of its own. Single dots, empty components as in
// "lua//x", drive prefixes, backslashes and the empty name are refused as well, even where the
// path would stay inside the folder.
INSTANTIATE_TEST_SUITE_P(Names, SafeNameTest,
                         ::testing::Values(NameCase{"lua/64/Main.lua", true}, NameCase{"panels.unity3d", true},
                                           NameCase{"a..b/c", true}, NameCase{"/etc/passwd", false},
                                           NameCase{"../x", false}, NameCase{"lua/../../x", false},
                                           NameCase{"lua/./x", false}, NameCase{"C:/x", false}, NameCase{"c:x", false},
                                           NameCase{"..\\x", false}, NameCase{"lua\\x", false},
                                           NameCase{"lua//x", false}, NameCase{"", false}),
                         testsupport::ByName());

struct ShellNameCase {
  const char* name;
  const char* refusal;  // "" when the name may be written
};

class RefusalTest : public ::testing::TestWithParam<ShellNameCase> {};

// Refusal answers with the text of the reason, and an empty text means the name may be written.
// The exact wording is compared, so a change to either message must be made in the constants below
// too.
TEST_P(RefusalTest, KeepsTheShellsOwnFilesAndTheFolderItself) {
  EXPECT_EQ(FileList::Refusal(GetParam().name), GetParam().refusal) << GetParam().name;
}

constexpr const char* kOwn = "refused: the name is one of the shell's own files";
constexpr const char* kLeaves = "refused: the name leaves the data folder";

// The pairs show that matching goes by whole components from the top of the folder. "files.txt" is
// refused but "lua/files.txt" is not, "lua/64" is refused but "lua/640" and files below "lua/64"
// are not, and "Cache/ab/x.png" is refused but "Cached/x.png" is not. "lua/" ends in an empty
// component, so it gets the other message.
INSTANTIATE_TEST_SUITE_P(Names, RefusalTest,
                         ::testing::Values(ShellNameCase{"lua/64/Main.lua", ""}, ShellNameCase{"panels.unity3d", ""},
                                           ShellNameCase{"lua/files.txt", ""}, ShellNameCase{"Cached/x.png", ""},
                                           ShellNameCase{"lua/640", ""}, ShellNameCase{"files.txt.part", ""},
                                           ShellNameCase{"files.txt", kOwn}, ShellNameCase{"files2.txt", kOwn},
                                           ShellNameCase{"test-test.plist", kOwn},
                                           ShellNameCase{"test-test.plist.corrupt", kOwn}, ShellNameCase{"Cache", kOwn},
                                           ShellNameCase{"Cache/ab/x.png", kOwn}, ShellNameCase{"lua", kOwn},
                                           ShellNameCase{"lua/32", kOwn}, ShellNameCase{"lua/64", kOwn},
                                           ShellNameCase{"../files.txt", kLeaves}, ShellNameCase{"lua/", kLeaves}),
                         testsupport::ByName());

struct ListCase {
  std::string text;
  const char* problem;
};

class ListProblemTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListProblemTest, RefusesListsThatCannotBeWhole) {
  EXPECT_EQ(FileList::ListProblem(GetParam().text), GetParam().problem);
}

// A list must end with a line end, since otherwise a download that stopped early could pass for a
// shorter list. Hence "a|<md5>" is refused although its one line is complete. The last case gives
// its length of 4 because a plain literal would stop at the NUL; it does end in LF, so the NUL
// alone is what makes it "not text".
INSTANTIATE_TEST_SUITE_P(
    Lists, ListProblemTest,
    ::testing::Values(ListCase{"", ""}, ListCase{"a|" + kMd5 + "\n", ""}, ListCase{"a|" + kMd5 + "\r\n", ""},
                      ListCase{"a|" + kMd5, "cut short: its last line has no line end"},
                      ListCase{"a|" + kMd5 + "\nb|0123", "cut short: its last line has no line end"},
                      ListCase{std::string("a|\0\n", 4), "not text"}));

struct TextCase {
  std::string bytes;
  bool text;
};

class IsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsTextTest, AcceptsUtf8ListsOnly) { EXPECT_EQ(FileList::IsText(GetParam().bytes), GetParam().text); }

// CR, LF and tab are the control bytes accepted here, while NUL and 0x01 are not. Bytes above 0x7f
// must form valid UTF-8, so 0xff and 0xfe, which never occur in it, fail. The NUL case passes its
// length so that the byte is not lost when the string is built.
INSTANTIATE_TEST_SUITE_P(Bytes, IsTextTest,
                         ::testing::Values(TextCase{"a|b\r\nc|d\n\tx", true}, TextCase{"", true},
                                           TextCase{"名前.lua|x\n", true}, TextCase{std::string("a\0b", 3), false},
                                           TextCase{"a\x01", false}, TextCase{"\xff\xfe", false},
                                           TextCase{"\xc0\xaf", false},        // overlong "/"
                                           TextCase{"\xe5\x90", false},        // cut short
                                           TextCase{"\xed\xa0\x80", false}));  // a surrogate

// Slashes stay as separators while characters with a meaning in a URL are escaped. The percent
// sign is among them: left alone, a name containing "%20" would be decoded by the server into a
// different name.
TEST(FileListTest, EscapeUrlPathKeepsPlainNamesAndEscapesTheRest) {
  EXPECT_EQ(FileList::EscapeUrlPath("lua/64/Logic/Game.lua"), "lua/64/Logic/Game.lua");
  EXPECT_EQ(FileList::EscapeUrlPath("a b?#%&.lua"), "a%20b%3F%23%25%26.lua");
}

// ---- time stamp ---------------------------------------------------------------

struct StampCase {
  int year, month, day, hour, minute, second;
  const char* stamp;
};

class StampTest : public ::testing::TestWithParam<StampCase> {};

// The stamp is year, minute, day, hour on the 12-hour clock, minute, second, each two digits after
// the year. 14:07:09 on 5 March 2024 becomes 2024 07 05 02 07 09, where the first 07 is the minute
// and the month does not appear.
TEST_P(StampTest, MinutesStandInTheMonthsPlaceOnA12HourClock) {
  const StampCase& c = GetParam();
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and March as 2.
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  EXPECT_EQ(ContentTimeStamp(t), c.stamp);
}

INSTANTIATE_TEST_SUITE_P(Times, StampTest,
                         ::testing::Values(StampCase{2024, 3, 5, 14, 7, 9, "20240705020709"},
                                           StampCase{2024, 3, 5, 9, 0, 0, "20240005090000"},
                                           StampCase{2024, 3, 5, 21, 0, 0, "20240005090000"},     // same as 09:00
                                           StampCase{2024, 12, 31, 0, 30, 15, "20243031123015"},  // midnight: 12
                                           StampCase{2024, 1, 1, 12, 59, 59, "20245901125959"},   // noon: 12
                                           StampCase{2025, 6, 9, 23, 1, 2, "20250109110102"}));

// Pins the local time zone to UTC, so the expected hour does not depend on the machine. TZ belongs
// to the whole process, so the destructor puts back the former value, or removes the variable if
// it was unset before.
class StampNowTest : public testsupport::PlayerTest {
 protected:
  StampNowTest() {
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    setenv("TZ", "UTC", 1);
    // Makes the C library read TZ again; the destructor needs the same call after its own change.
    tzset();
  }
  ~StampNowTest() override {
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> savedTz_;
};

TEST_F(StampNowTest, ReadsTheEngineClock) {
  clock().SetUtcMillis(1709647629000);  // 2024-03-05 14:07:09 UTC
  Step();
  // Compares everything but the two digits for the seconds, so the frame stepped after setting the
  // clock may move the time a little without breaking the test.
  EXPECT_EQ(ContentTimeStampNow().substr(0, 12), "202407050207");
}

// ---- atomic write -------------------------------------------------------------

TEST(WriteFileAtomicallyTest, ReplacesTheFileWhole) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("files.txt", "old");
  std::ifstream reader(path, std::ios::binary);  // opened before the write
  std::string why;
  ASSERT_TRUE(WriteFileAtomically(path, "new list", &why)) << why;
  EXPECT_EQ(dir.Read("files.txt"), "new list");
  // The reader still holds the replaced file open, so it must see the old bytes to the end. Had
  // the write truncated the file in place, this would read the new text or a mix.
  std::string old((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old, "old");
  // Looks for any name containing ".part", which covers temporary names whatever their random
  // ending.
  for (auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST(WriteFileAtomicallyTest, FailureLeavesNothingBehind) {
  testsupport::TempDir dir;
  std::string why;
  dir.Write("not-a-folder", "kept");
  // The parent of this path is a regular file, so the write fails at its first step, before a
  // temporary file exists.
  const std::string below = (dir.path() / "not-a-folder/files.txt").string();
  EXPECT_FALSE(WriteFileAtomically(below, "x", &why));
  EXPECT_EQ(why, "cannot create a temporary file beside " + below + ": Not a directory");
  // A folder in the way: the rename fails and the folder stays as it was.
  dir.Write("busy/inner", "kept");
  const std::string busy = (dir.path() / "busy").string();
  EXPECT_FALSE(WriteFileAtomically(busy, "x", &why));
  // Checks only that the message starts this way, since the system's text after the colon can
  // differ for a folder that is in the way.
  EXPECT_EQ(why.rfind("cannot replace " + busy + ": ", 0), 0u) << why;
  EXPECT_EQ(dir.Read("busy/inner"), "kept");
  for (auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// ---- writing inside the data folder ------------------------------------------------

TEST(WriteFileAtomicallyTest, ReplacesALinkInsteadOfWritingThroughIt) {
  testsupport::TempDir dir, outside;
  const std::string victim = outside.Write("victim.txt", "outside");
  const std::string path = (dir.path() / "files.txt").string();
  // Opening this path for writing would follow the link and change the file in the other folder.
  // Renaming a finished file over it replaces the link itself, which the checks on both folders
  // confirm.
  fs::create_symlink(victim, path);
  fs::create_symlink(victim, path + ".part");  // where a fixed temporary name would go
  std::string why;
  ASSERT_TRUE(WriteFileAtomically(path, "list", &why)) << why;
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(dir.Read("files.txt"), "list");
  EXPECT_EQ(outside.Read("victim.txt"), "outside");
}

TEST(ContentFilesTest, TemporaryNamesAreOnlyTheOnesTheWritersMake) {
  // A temporary name is exactly ".part-" and six letters or digits. Five or seven characters, an
  // underscore among them, or anything in front of the dot make it an ordinary name.
  struct Case {
    const char* name;
    bool temporary;
  };
  // Stored items may end like the old form, so only the short form counts.
  for (const Case& c : {Case{".part-Xk2p9Q", true}, Case{".part-000000", true}, Case{"Main.lua.part-Xk2p9Q", false},
                        Case{"files.txt.part-000000", false}, Case{".part-abcde", false}, Case{".part-abcdefg", false},
                        Case{".part-abc_ef", false}, Case{"x.part-abcdef", false}, Case{"Main.lua.part", false},
                        Case{"Main.lua", false}})
    EXPECT_EQ(shell::ContentFiles::IsTemporaryName(c.name), c.temporary) << c.name;
}

TEST(ContentFilesTest, MakeFoldersMakesWhatIsMissing) {
  testsupport::TempDir dir;
  std::string why;
  ASSERT_TRUE(ContentFiles::MakeFolders(dir.str(), "lua/64/Logic", &why)) << why;
  EXPECT_TRUE(fs::is_directory(dir.path() / "lua/64/Logic"));
  // A second call on existing folders succeeds, and a slash at the end of the root does no harm.
  EXPECT_TRUE(ContentFiles::MakeFolders(dir.str() + "/", "lua/64/Logic", &why)) << why;  // again: nothing to do
  EXPECT_TRUE(ContentFiles::MakeFolders(dir.str(), "", &why)) << why;
  EXPECT_EQ(ContentFiles::FolderOf("lua/64/Main.lua"), "lua/64");
  // A name without a slash has the empty folder, which MakeFolders accepts as shown above, so the
  // result of FolderOf can be passed straight on for top-level files.
  EXPECT_EQ(ContentFiles::FolderOf("panels.unity3d"), "");
}

TEST(ContentFilesTest, MakeFoldersRefusesALinkOrAFileOnTheWay) {
  testsupport::TempDir dir, outside;
  fs::create_directories(dir.path() / "lua");
  // Only the middle component is a link. Making "Logic" by the plain path would create it in the
  // other folder, so each step on the way has to be checked, and the message names the component
  // that stopped it and not the whole path.
  fs::create_directory_symlink(outside.path(), dir.path() / "lua/64");
  std::string why;
  EXPECT_FALSE(ContentFiles::MakeFolders(dir.str(), "lua/64/Logic", &why));
  EXPECT_EQ(why, dir.str() + "/lua/64 is a symbolic link");
  EXPECT_FALSE(fs::exists(outside.path() / "Logic"));
  dir.Write("bundles", "a file");
  EXPECT_FALSE(ContentFiles::MakeFolders(dir.str(), "bundles/ui", &why));
  EXPECT_EQ(why, dir.str() + "/bundles is not a folder");
}

TEST(ContentFilesTest, EmptyFolderExceptKeepsOneEntryAndRemovesLinksNotTheirTargets) {
  testsupport::TempDir dir, outside;
  dir.Write("test-test.plist", "identity");
  dir.Write("lua/64/Main.lua", "x");
  dir.Write("files.txt", "list");
  outside.Write("kept/file.txt", "outside");
  // A removal that followed this link would delete the file in the other folder. The link has to
  // go while its target stays.
  fs::create_directory_symlink(outside.path() / "kept", dir.path() / "link");
  std::string why;
  ASSERT_TRUE(ContentFiles::EmptyFolderExcept(dir.str(), "test-test.plist", &why)) << why;
  std::vector<std::string> left;
  for (auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"test-test.plist"}));
  EXPECT_EQ(dir.Read("test-test.plist"), "identity");
  EXPECT_EQ(outside.Read("kept/file.txt"), "outside");
}

// ---- the demo package -----------------------------------------------------------

// The committed list must describe the packaged content folder exactly (the
// demo's and the example game's). Run with APPCRADLE_WRITE_FILES_TXT=1 to
// write it anew after changing the content.
TEST(DemoPackageTest, FilesTxtListsThePackagedContent) {
  for (const char* package : {"demo/package/assets", "examples/hello/assets"}) {
    SCOPED_TRACE(package);
    const fs::path assets = fs::path(APPCRADLE_SOURCE_DIR) / package;
    std::vector<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(assets)) {
      if (!entry.is_regular_file()) continue;
      // The generic form has forward slashes on every platform, as the names in the list do.
      const std::string name = fs::relative(entry.path(), assets).generic_string();
      // The list cannot contain its own md5, since adding the line would change the file. Only the
      // top-level one is skipped; a files.txt in a subfolder would be listed.
      if (name != "files.txt") names.push_back(name);
    }
    // Directory iteration has no fixed order, so sorting is what makes the list the same on every
    // machine.
    std::sort(names.begin(), names.end());
    std::string expected;
    for (auto& name : names) expected += name + "|" + Util::md5file((assets / name).string()) + "\n";
    // Only the value "1" turns writing on. The comparison below still runs afterwards and reads
    // the new file back from disk.
    if (const char* write = std::getenv("APPCRADLE_WRITE_FILES_TXT"); write && std::string(write) == "1") {
      std::string why;
      ASSERT_TRUE(WriteFileAtomically((assets / "files.txt").string(), expected, &why)) << why;
    }
    std::ifstream in(assets / "files.txt", std::ios::binary);
    std::string actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(actual, expected) << package << "/files.txt is stale; run this test with APPCRADLE_WRITE_FILES_TXT=1";
  }
}

}  // namespace
