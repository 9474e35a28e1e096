// A good file is never lost: every way a download, the server's list or the
// data folder itself can go wrong leaves the working content and its
// "files.txt" in place, reports the update as failed and starts the game on
// what was there; and the client identifier survives a re-extraction.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "content_update_fixture.h"
#include "engine/scene_object.h"
#include "framework/thread_manager.h"
#include "shell/boot/content_journal.h"
#include "shell/boot/content_update.h"
#include "shell/boot/game_manager.h"
#include "shell/net/bridge_project.h"
#include "support/param_name.h"
#include "support/test_player.h"

using namespace boottest;
namespace fs = std::filesystem;

namespace {

// The order in which the packaged scripts record themselves as they run. The newer game script
// writes 'Game2' where 'Game' stands here, at index 1, so a run that equals this list used the old
// scripts.
const std::vector<std::string> kOldOrder = {"Main", "Game", "WebRequest", "Start", "OnInitOK"};

// The server's newer content: a changed game script (the file the faults
// hit) and a new file before it in the list.
class DownloadFaultFixture : public ContentUpdateTest {
 protected:
  DownloadFaultFixture() {
    newer = packaged;
    newer["lua/64/Extra.lua"] = "-- extra";
    newer["lua/64/Logic/Game.lua"] = R"(
      table.insert(order, 'Game2')
      Game = {}
      function Game.OnInitOK() table.insert(order, 'OnInitOK') end
    )";
    SeedDataFolder(packaged, "1.0.0");
    ServeVersion(newer);
  }
  std::string GameUrl() const { return server.base() + "/graphics/unityasset/android/1.0.0/lua/64/Logic/Game.lua?v="; }
  // What a run that failed on the game script must leave.
  void ExpectOldGameKept() {
    EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
    EXPECT_EQ(ReadData("lua/64/Main.lua"), packaged["lua/64/Main.lua"]);
    // The whole old set stays: the file fetched before the failure replaces nothing.
    EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
    EXPECT_FALSE(DataExists("lua/64/Extra.lua"));
    EXPECT_TRUE(log.ContainsSubstring("更新失败!>the download of " + GameUrl()));
    EXPECT_FALSE(log.Contains("更新完成！！"));
    EXPECT_EQ(updateMessages().back().rfind("更新失败!>", 0), 0u);
    EXPECT_EQ(scriptOrder(), kOldOrder);  // the game runs on the old scripts
    ExpectNoTemporaryFiles();
  }
  Files newer;
};

// ---- downloads that fail ------------------------------------------------------------

struct DownloadFault {
  // It becomes the suffix of the test's name through the generator below, so it must be unique and
  // hold only letters, digits or underscores.
  const char* name;
  std::function<void(ContentServer&)> apply;  // on the server, for "1.0.0/lua/64/Logic/Game.lua"
  // A string and not a `const char*`, because some cases build it at run time from the md5 of the
  // bytes they serve.
  std::string why;                            // in the failure line
};

// The fixture already derives from `::testing::Test`, so only the parameter interface is added.
// `TestWithParam` would bring in a second `Test` base.
class DownloadFaultTest : public DownloadFaultFixture, public ::testing::WithParamInterface<DownloadFault> {};

// One run for each fault: the player confirms the update, the game script's download fails, and
// the game must still start on the old content with the cause in the log.
TEST_P(DownloadFaultTest, KeepsTheOldFileAndListAndStartsOnThem) {
  // The fixture's constructor has already put the good files on the server, so a fault that calls
  // `Put` or `SetStatus` here overrides them before the first request.
  GetParam().apply(server);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  ExpectOldGameKept();
  EXPECT_TRUE(log.ContainsSubstring(GetParam().why));
}

// The script's path as the server knows it, with the version folder in front. In the data folder
// the same file is "lua/64/Logic/Game.lua".
const char* const kGame = "1.0.0/lua/64/Logic/Game.lua";

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFaultTest,
    ::testing::Values(
        DownloadFault{"NotFound", [](ContentServer& s) { s.SetStatus(kGame, 404); }, "returned error: 404"},
        DownloadFault{"ServerError", [](ContentServer& s) { s.SetStatus(kGame, 500); }, "returned error: 500"},
        DownloadFault{"DroppedBody", [](ContentServer& s) { s.Cut(kGame); }, "failed: transfer closed"},
        DownloadFault{"RedirectElsewhere",
                      [](ContentServer& s) {
                        // The redirect leads to a page that exists, so no HTTP error is reported.
                        // Only the comparison with the md5 in the list shows that the wrong bytes
                        // came.
                        s.Put("1.0.0/moved.html", "<html>moved</html>");
                        s.Redirect(kGame, "1.0.0/moved.html");
                      },
                      "lua/64/Logic/Game.lua does not match its list entry"},
        DownloadFault{"WrongMd5", [](ContentServer& s) { s.Put(kGame, "function Main() end"); },
                      "lua/64/Logic/Game.lua does not match its list entry (md5 " + Md5("function Main() end")},
        DownloadFault{"WrongMd5WithoutLength",
                      [](ContentServer& s) {
                        // The body is set first and then switched to chunked transfer, which
                        // announces no length. The client cannot notice a wrong size up front and
                        // has to rely on the md5 of what it received.
                        s.Put(kGame, "");
                        s.Chunked(kGame);
                      },
                      "lua/64/Logic/Game.lua does not match its list entry (md5 " + Md5("")}),
    [](const ::testing::TestParamInfo<DownloadFault>& info) { return std::string(info.param.name); });

// The counterpart of the "RedirectElsewhere" case: a redirect is no fault in itself. What counts
// is whether the bytes at its end match the list entry.
TEST_F(DownloadFaultFixture, RedirectToTheListedBytesIsFollowed) {
  server.Put("1.0.0/mirror/Game.lua", newer["lua/64/Logic/Game.lua"]);
  server.Redirect(kGame, "1.0.0/mirror/Game.lua");
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), newer["lua/64/Logic/Game.lua"]);
  EXPECT_EQ(ReadData("files.txt"), ListOf(newer));
  EXPECT_TRUE(log.Contains("更新完成！！"));
}

// After one failed run the server recovers, and the second start must finish the update without
// repeating the work already done.
TEST_F(DownloadFaultFixture, FailedRunIsFetchedAgainAtTheNextStart) {
  server.SetStatus(kGame, 500);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  ExpectOldGameKept();

  server.SetStatus(kGame, 200);
  // `Downloads` keeps growing across `Restart`, so the count taken here marks where the second
  // run's requests begin.
  const size_t before = Downloads().size();
  Restart();
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; })) << "the next start must offer the update again";
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  // Only the file that is still old is fetched.
  const std::vector<std::string> all = Downloads();
  // Extra.lua is missing from this tail because the failed run already listed it with its md5. The
  // cast turns the unsigned count into the signed offset that iterators take.
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
            (std::vector<std::string>{"lua/64/Logic/Game.lua"}));
  // The failed run had only added a line at the end of the old list. After a complete run the list
  // must equal the server's, byte for byte.
  EXPECT_EQ(ReadData("files.txt"), ListOf(newer));
  // Index 1 is the game script's place in `kOldOrder`. `at` throws if fewer scripts ran, where
  // `[]` would read past the end.
  EXPECT_EQ(scriptOrder().at(1), "Game2");
}

// A kill while a download is under way: the old file and list are what the
// disk holds, and the next start asks again.
TEST_F(DownloadFaultFixture, KillDuringADownloadLeavesTheOldFileAndList) {
  // The server keeps this request unanswered, which pins the run at the moment when the game
  // script is asked for but not received.
  server.Hold(kGame);
  StartUntilPrompt();
  Press(kConfirm);
  // Without this wait the checks could run before the request was made and would prove nothing
  // about a download under way.
  ASSERT_TRUE(RunUntil([&] { return server.holding(); }));
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  // There is no line for Extra.lua here, unlike after a failed run, where `ExpectOldGameKept`
  // finds one. A kill at this point therefore leaves exactly the old list.
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));

  server.Hold("");  // the next start's request is answered
  Restart();
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; }));
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(ReadData("files.txt"), ListOf(newer));
  ExpectNoTemporaryFiles();
}

// What a kill during a write leaves beside the target is never taken for it,
// and the next start removes it, so kills do not pile up parts.
TEST_F(ContentUpdateTest, LeftoverTemporaryFilesAreNotTakenForContentAndGo) {
  SeedDataFolder(packaged, "1.0.0");
  data.Write("appcradle/lua/64/.part-Xk2p9Q", "function Ma");
  data.Write("appcradle/.part-a1b2c3", "lua/64/Main.lua|0123");
  data.Write("appcradle/lua/64/notes.part-1", "not ours: kept");
  data.Write("appcradle/Cache/icons/.part-abcdef", "the cache's, cut short");
  data.Write("appcradle/Cache/icons/x.png.part-abcdef", "a cached item with a name like that");
  data.Write("appcradle/Cache/icons/y.png", "a cached picture");
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(scriptOrder(), kOldOrder);
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_TRUE(log.Contains("Removed 3 temporary file(s) of an interrupted run"));
  EXPECT_FALSE(DataExists("lua/64/.part-Xk2p9Q"));
  EXPECT_FALSE(DataExists(".part-a1b2c3"));
  EXPECT_EQ(ReadData("lua/64/notes.part-1"), "not ours: kept");
  EXPECT_FALSE(DataExists("Cache/icons/.part-abcdef"));
  EXPECT_EQ(ReadData("Cache/icons/x.png.part-abcdef"), "a cached item with a name like that");
  EXPECT_EQ(ReadData("Cache/icons/y.png"), "a cached picture");
}

// ---- stalls -------------------------------------------------------------------------------

class StallTest : public DownloadFaultFixture {
 protected:
  // Confirms the update and waits until the worker holds the first `bytes`
  // bytes of the game script, the server then sending nothing more.
  void StartTrickle(size_t bytes) {
    server.Trickle(kGame, bytes);
    StartUntilPrompt();
    Press(kConfirm);
    const std::string local = shell::ContentJournal::StagedPath("lua/64/Logic/Game.lua");
    ASSERT_TRUE(RunUntil([&] { return threads() && threads()->Received(local) >= bytes; }));
  }
  // Frames of one second of the engine clock; true when the scripts started.
  bool Seconds(int n) { return RunUntilStarted(n, 1.f); }
};

// 28 frames of one second stay below the limit of 30, so nothing may have failed by then. The next
// 200 leave ample room for the failure and for the start of the scripts.
TEST_F(StallTest, DownloadWithoutProgressFailsAfterThirtySeconds) {
  StartTrickle(10);
  EXPECT_FALSE(Seconds(28));
  EXPECT_FALSE(log.ContainsSubstring("made no progress"));
  ASSERT_TRUE(Seconds(200));
  EXPECT_TRUE(log.ContainsSubstring("更新失败!>the download of " + GameUrl()));
  EXPECT_TRUE(log.ContainsSubstring("made no progress for 30 seconds"));
  EXPECT_GE(progressNotices(), 1u);  // the speed still showed while it trickled
  ExpectOldGameKept();
  // Released only after the checks, so the rest of the body cannot arrive early and turn the stall
  // into a finished download.
  server.Release();
}

// Bytes from an earlier window must not count for a later one. If the total were compared with the
// limit, the 100 bytes received would pass the required 50 for good and the download would hang
// forever.
TEST_F(StallTest, EachWindowNeedsItsOwnProgress) {
  shell::ContentUpdate::stallBytes = 50;
  StartTrickle(100);
  // The first window saw 100 bytes; the second sees none.
  EXPECT_FALSE(Seconds(45));
  // 45 seconds lie past the end of the first window at 30 and before the end of the second at 60.
  // The failure has to come within the frames allowed here.
  ASSERT_TRUE(Seconds(200));
  EXPECT_TRUE(log.ContainsSubstring("made no progress for 30 seconds"));
  ExpectOldGameKept();
  server.Release();
}

// A limit that is no whole number must work too. With frames of one second, 2.5 is first exceeded
// at the third, and the message then shows two decimals where the default prints a plain 30.
TEST_F(StallTest, StallLimitIsAParameter) {
  shell::ContentUpdate::stallSeconds = 2.5f;
  StartTrickle(10);
  ASSERT_TRUE(Seconds(10));
  EXPECT_TRUE(log.ContainsSubstring("made no progress for 2.50 seconds"));
  ExpectOldGameKept();
  server.Release();
}

// ---- the server's list ---------------------------------------------------------------

struct ListFault {
  const char* name;
  // It also gets the good list, so that a case can cut or pad real content and does not need to
  // invent some.
  std::function<void(ContentServer&, const std::string& list)> apply;
  const char* why;  // in the failure line
};

class ListFaultTest : public ContentUpdateTest, public ::testing::WithParamInterface<ListFault> {};

TEST_P(ListFaultTest, ChangesNothingOnDisk) {
  SeedDataFolder(packaged, "1.0.0");
  data.Write("appcradle/files2.txt", "the list fetched last time\n");
  Files newer = packaged;
  newer["lua/64/Extra.lua"] = "-- extra";
  ServeVersion(newer);
  shell::ContentUpdate::listLimitBytes = 300;
  GetParam().apply(server, ListOf(newer));
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring(std::string("更新失败!>") + GetParam().why)) << GetParam().why << "\n"
                                                                                 << testing::PrintToString(log.texts());
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_EQ(ReadData("files2.txt"), "the list fetched last time\n");
  EXPECT_FALSE(DataExists("lua/64/Extra.lua"));
  EXPECT_EQ(scriptOrder(), kOldOrder);
}

const char* const kList = "1.0.0/files.txt";

// The first case drops only the final line end, so every md5 is still complete. The second drops
// nine bytes: the line end and the last eight digits of the hash. Both are refused by the same
// rule, that a list must end with a line end.
INSTANTIATE_TEST_SUITE_P(
    Faults, ListFaultTest,
    ::testing::Values(
        ListFault{"LastLineWithoutItsEnd",
                  [](ContentServer& s, const std::string& list) { s.Put(kList, list.substr(0, list.size() - 1)); },
                  "the server's file list is cut short: its last line has no line end: "},
        ListFault{"LastLineCutInItsHash",
                  [](ContentServer& s, const std::string& list) { s.Put(kList, list.substr(0, list.size() - 9)); },
                  "the server's file list is cut short"},
        ListFault{"DroppedBody", [](ContentServer& s, const std::string&) { s.Cut(kList); }, "Failed to receive data"},
        ListFault{"LargerThanTheLimit",
                  [](ContentServer& s, const std::string& list) { s.Put(kList, list + std::string(300, '\n')); },
                  "the server's file list is larger than 300 bytes"},
        ListFault{"LargerThanTheLimitWithoutLength",
                  [](ContentServer& s, const std::string& list) {
                    // Padding with line ends keeps the last line properly ended, so the size is
                    // the reason for refusal and not the check for a cut list.
                    s.Put(kList, list + std::string(300, '\n'));
                    // With no length announced, the client can find the excess only by counting
                    // the bytes as they come in.
                    s.Chunked(kList);
                  },
                  "the server's file list is larger than 300 bytes"},
        ListFault{"ServerError", [](ContentServer& s, const std::string&) { s.SetStatus(kList, 500); },
                  "HTTP/1.1 500"}),
    [](const ::testing::TestParamInfo<ListFault>& info) { return std::string(info.param.name); });

// These are static members that tests above set to 300 bytes and 2.5 seconds, so within one
// process this also shows that such changes do not outlast their test.
TEST_F(ContentUpdateTest, ListLimitDefaultsToSixteenMebibytes) {
  EXPECT_EQ(shell::ContentUpdate::listLimitBytes, uint64_t{16} << 20);
  EXPECT_EQ(shell::ContentUpdate::stallSeconds, 30.f);
}

// ---- names the list may not use ------------------------------------------------------------

class ShellNameTest : public ContentUpdateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellNameTest, IsRefusedAndNothingIsReplaced) {
  SeedDataFolder(packaged, "1.0.0");
  data.Write("appcradle/test-test.plist", "the player's identity");
  data.Write("appcradle/Cache/x.png", "cached");
  const std::string name = GetParam();
  const std::string line = name + "|" + Md5("evil");
  const std::string list = ListOf(packaged) + line + "\n";
  ServeVersion(packaged, &list);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(
      log.Contains("The server's files.txt line 4: refused: the name is one of the shell's own files: '" + line + "'"));
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(ReadData("test-test.plist"), "the player's identity");
  EXPECT_EQ(ReadData("Cache/x.png"), "cached");
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_EQ(ReadData("files2.txt"), list);
  EXPECT_EQ(ReadData("lua/64/Main.lua"), packaged["lua/64/Main.lua"]);
}

INSTANTIATE_TEST_SUITE_P(Names, ShellNameTest,
                         ::testing::Values("files.txt", "files2.txt", "test-test.plist", "test-test.plist.corrupt",
                                           "Cache", "Cache/x.png", "lua", "lua/64", "lua/32", "files.journal",
                                           "files.staging", "files.staging/x"),
                         testsupport::ByText());

TEST_F(ContentUpdateTest, PackagedListCannotNameTheIdentifierFile) {
  data.Write("appcradle/test-test.plist", "the player's identity");
  // The name is in the package only while `WritePackage` runs. It is erased again afterwards, so
  // the server's list and the expected files.txt are both made without it.
  packaged["test-test.plist"] = "packaged identity";
  WritePackage();
  packaged.erase("test-test.plist");
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring("line 4: refused: the name is one of the shell's own files: 'test-test.plist|"));
  EXPECT_EQ(ReadData("test-test.plist"), "the player's identity");
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

// ---- links planted in the data folder ---------------------------------------------------------

class PlantedLinkTest : public ContentUpdateTest {
 protected:
  // "lua/64/Logic" becomes a link to a folder outside that holds the same scripts.
  void PlantLogicLink() {
    // The copies are identical to the packaged scripts, so reading through the link finds valid
    // content and only a write can tell the difference.
    for (const char* name : {"Game.lua", "WebRequest.lua"})
      outside.Write(name, packaged[std::string("lua/64/Logic/") + name]);
    // The real folder has to go first, because a link cannot be created where something already
    // exists.
    fs::remove_all(data.path() / "appcradle/lua/64/Logic");
    fs::create_directory_symlink(outside.path(), data.path() / "appcradle/lua/64/Logic");
  }
  testsupport::TempDir outside;
};

TEST_F(PlantedLinkTest, DownloadDoesNotWriteThroughAFolderLink) {
  SeedDataFolder(packaged, "1.0.0");
  PlantLogicLink();
  Files newer = packaged;
  newer["lua/64/Logic/Game.lua"] = "-- newer";
  ServeVersion(newer);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("更新失败!>cannot write " + DataPath() + "lua/64/Logic/Game.lua: " + DataPath() +
                           "lua/64/Logic is a symbolic link"));
  EXPECT_EQ(outside.Read("Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  // The link is found before anything is requested, so no download is wasted on a file that could
  // not be stored.
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

// The data folder is from version 0.9.0, so the first start refreshes it and stops at the link.
// The second start must recover by a full extraction.
TEST_F(PlantedLinkTest, RefreshDoesNotWriteThroughAFolderLinkAndTheNextStartExtractsAgain) {
  Files old = packaged;
  old["lua/64/Logic/Game.lua"] = "-- the previous version's game script";
  SeedDataFolder(old, "0.9.0");
  PlantLogicLink();
  // `PlantLogicLink` has just put the packaged script outside. The old text replaces it, so the
  // refresh has something to write and a write through the link would show.
  outside.Write("Game.lua", old["lua/64/Logic/Game.lua"]);
  WritePackage();
  ServePackaged();
  StartUntilPrompt();
  EXPECT_TRUE(log.Contains("Extraction stopped: cannot write " + DataPath() + "lua/64/Logic/Game.lua: " + DataPath() +
                           "lua/64/Logic is a symbolic link"));
  EXPECT_EQ(outside.Read("Game.lua"), old["lua/64/Logic/Game.lua"]);
  // With no list left, the half-refreshed folder cannot pass for complete, and this is what makes
  // the next start extract everything.
  EXPECT_FALSE(DataExists("files.txt"));
  Press(kSkip);
  ASSERT_TRUE(RunUntilStarted());

  Restart();
  ASSERT_TRUE(RunUntilStarted());
  // The log spans both starts. The count is 1 because the first start refreshed and only the
  // second did a full extraction.
  EXPECT_EQ(log.Count("开始释放本地文件"), 1u);
  EXPECT_FALSE(fs::is_symlink(data.path() / "appcradle/lua/64/Logic"));
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  EXPECT_EQ(outside.Read("Game.lua"), old["lua/64/Logic/Game.lua"]);  // the link went, not its target
}

TEST_F(PlantedLinkTest, ListIsNotWrittenThroughALinkWhereItsTemporaryFileWouldGo) {
  SeedDataFolder(packaged, "1.0.0");
  const std::string target = outside.Write("victim.txt", "outside");
  // A writer with a fixed temporary name would open these links and overwrite the victim. The
  // update must still succeed, since the real temporary names end in random characters.
  for (const char* name : {"files.txt.part", "files2.txt.part"})
    fs::create_symlink(target, data.path() / "appcradle" / name);
  Files newer = packaged;
  newer["lua/64/Extra.lua"] = "-- extra";
  ServeVersion(newer);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(ReadData("files.txt"), ListOf(newer));
  EXPECT_EQ(outside.Read("victim.txt"), "outside");
}

// ---- extraction ------------------------------------------------------------------------

TEST_F(ContentUpdateTest, ExtractionWritesTheListOnlyOnceItsFilesAreInPlace) {
  packaged["bundles/panels.unity3d"] = "bundle bytes";
  WritePackage();
  ServePackaged();
  Start();
  bool sawFiles = false;
  ASSERT_TRUE(RunUntil([&] {
    if (log.Contains("完成释放本地文件")) return true;
    // Some frame must have seen a script without the list. Otherwise the check below would pass
    // even if all files had appeared together with it.
    if (DataExists("lua/64/Main.lua")) sawFiles = true;
    EXPECT_FALSE(DataExists("files.txt")) << "files.txt before every file is in place";
    return false;
  }));
  EXPECT_TRUE(sawFiles);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(ContentUpdateTest, KillDuringExtractionExtractsAgainAtTheNextStart) {
  packaged["bundles/panels.unity3d"] = "bundle bytes";
  WritePackage();
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntil([&] { return DataExists("lua/64/Logic/Game.lua"); }));
  // If extraction had already finished, the restart would interrupt nothing and the test would
  // prove nothing, so it stops here.
  ASSERT_FALSE(log.Contains("完成释放本地文件"));
  Restart();
  ASSERT_TRUE(RunUntilStarted());
  // One extraction for each of the two starts, as the log is kept across `Restart`.
  EXPECT_EQ(log.Count("开始释放本地文件"), 2u);
  for (auto& [name, content] : packaged) EXPECT_EQ(ReadData(name), content) << name;
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(ContentUpdateTest, RefreshKeepsTheOldListUntilItsFilesAreInPlace) {
  Files old = packaged;
  old["lua/64/Logic/Game.lua"] = "-- old";
  // Two scripts differ from the package, so there can be a moment when one is new and the other
  // still old. The old list must stand through it.
  old["lua/64/Main.lua"] = "-- old main";
  SeedDataFolder(old, "0.9.0");
  WritePackage();
  ServePackaged();
  Start();
  // The check runs after each frame until the refresh reports its end. The order matters: once the
  // end is logged, the new list is in place and the comparison with the old one no longer holds.
  ASSERT_TRUE(RunUntil([&] {
    if (log.Contains("完成更新本地文件")) return true;
    EXPECT_EQ(ReadData("files.txt"), ListOf(old));
    return false;
  }));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

// ---- the client identifier ---------------------------------------------------------------

TEST_F(ContentUpdateTest, IdentifierSurvivesAFullExtraction) {
  WritePackage();
  ServePackaged();
  data.Write("appcradle/files.txt", ListOf(packaged));  // no "lua/": extracted again
  // A file in no list. Its disappearance shows that the folder really was emptied, so the
  // identifier survived because it was spared.
  data.Write("appcradle/stray.bin", "left over");
  const std::string id = shell::BridgeProject::NewAndroidDvID();
  // The raw bytes are kept besides the identifier, so a file that was rewritten with other content
  // would be noticed even if the same identifier came back.
  const std::string file = ReadData("test-test.plist");
  ASSERT_FALSE(file.empty());
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("开始释放本地文件"));
  EXPECT_FALSE(DataExists("stray.bin"));
  EXPECT_EQ(ReadData("test-test.plist"), file);
  EXPECT_EQ(shell::BridgeProject::AndroidDvID(), id);
}

}  // namespace
