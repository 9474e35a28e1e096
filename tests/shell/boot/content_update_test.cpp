// The content of the data folder brought up to date at start-up: full
// extraction, the refresh after an upgrade, the server list check, the
// prompt's download of changed files, and every way these can fail.
#include "shell/boot/content_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content_update_fixture.h"
#include "engine/device/preferences.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "shell/boot/game_manager.h"
#include "support/param_name.h"

using namespace boottest;
namespace fs = std::filesystem;

namespace {

// Compares whole strings, so a notice that merely contains the text does not count. Tests use it
// where the place of a notice among the others does not matter, and back() where it does.
bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- extraction -------------------------------------------------------------

TEST_F(ContentUpdateTest, FirstRunExtractsEveryPackagedFileThenStartsOnIdenticalList) {
  // Added before WritePackage() and ServePackaged(), which read `packaged` when they are called,
  // so the package and the server both get the bundle. Its place outside lua/ shows that
  // extraction covers more than scripts.
  packaged["bundles/panels.unity3d"] = "bundle bytes";
  WritePackage();
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());

  for (auto& [name, content] : packaged) EXPECT_EQ(ReadData(name), content) << name;
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  // files2.txt holds the server's list as it was fetched, files.txt the list of what is in place.
  // With the two equal there is nothing to offer, hence no prompt below.
  EXPECT_EQ(ReadData("files2.txt"), ListOf(packaged));
  EXPECT_EQ(engine::Preferences::GetString("version"), "1.0.0");
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(loadingPanel(), nullptr);
  // The list is the one thing asked of the server; a request for a file here would mean that
  // freshly extracted content was taken for outdated.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"1.0.0/files.txt"}));
  EXPECT_EQ(scriptOrder().back(), "OnInitOK");

  const std::string content = "jar:file://" + package.str() + "!/assets/";
  EXPECT_TRUE(log.Contains("开始释放本地文件"));
  EXPECT_TRUE(log.Contains(content + "files.txt"));
  EXPECT_TRUE(log.Contains(DataPath() + "files.txt"));
  EXPECT_TRUE(log.Contains("正在解包文件:>" + content + "lua/64/Main.lua"));
  EXPECT_TRUE(log.Contains("完成释放本地文件"));
  // Matched as a substring because the stamp after "v=" differs from run to run.
  EXPECT_TRUE(
      log.ContainsSubstring("LoadUpdate---->>>" + server.base() + "/graphics/unityasset/android/1.0.0/files.txt?v="));
  EXPECT_TRUE(log.Contains("LoadUpdate---->>>after down"));
  const auto messages = updateMessages();
  EXPECT_TRUE(Has(messages, "正在解包文件:>lua/64/Logic/Game.lua"));
  // The end of the extraction is also the last text views receive, so a server check that finds
  // equal lists sends no update message of its own.
  EXPECT_EQ(messages.back(), "解包完成!!!");
}

TEST_F(ContentUpdateTest, DataFolderWithoutLuaIsWipedAndExtractedAgain) {
  WritePackage();
  ServePackaged();
  // The list and the stored version both look current, so the missing lua folder is what has to
  // bring about the extraction. stray.bin tells a wipe from a mere overwrite: it is in no list, so
  // just copying the packaged files would leave it there.
  data.Write("appcradle/files.txt", ListOf(packaged));
  data.Write("appcradle/stray.bin", "left over");
  engine::Preferences::SetString("version", "1.0.0");
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("开始释放本地文件"));
  EXPECT_FALSE(DataExists("stray.bin"));
  EXPECT_EQ(ReadData("lua/64/Main.lua"), packaged["lua/64/Main.lua"]);
}

// The same version runs what was extracted, even after the package's
// scripts changed; a re-extraction asked for takes the package's again, and
// the run says which copy it starts.
TEST_F(ContentUpdateTest, ReextractTakesThePackagesEditedScriptsOfTheSameVersion) {
  Files extracted = packaged;
  // Changed before seeding, so the seeded folder holds a script whose MD5 differs from the
  // package's although both sides are version 1.0.0. Without the re-extraction this copy would be
  // the one to run.
  extracted["lua/64/Logic/Game.lua"] = "-- extracted before the edit";
  SeedDataFolder(extracted, "1.0.0");
  WritePackage();
  ServePackaged();
  // The flag is static and outlives the test. Clearing it in a destructor also covers the early
  // return of a failed ASSERT, which would otherwise make a later test extract again.
  struct Reset {
    ~Reset() { shell::ContentUpdate::reextract = false; }
  } reset;
  shell::ContentUpdate::reextract = true;
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_FALSE(shell::ContentUpdate::reextract);  // once
  EXPECT_TRUE(log.Contains("Extracting the packaged content again (--reextract)"));
  EXPECT_TRUE(log.Contains("开始释放本地文件"));
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  EXPECT_TRUE(log.Contains("Running content 1.0.0 from " + DataPath() +
                           "lua/64/ (extracted once per version; --reextract copies the package again)"));
}

TEST_F(ContentUpdateTest, UpgradeRefreshesOnlyChangedPackagedFilesOnce) {
  // The stored version is 0.9.0 and the package's is 1.0.0, which selects the refresh. One script
  // differs from the packaged one, so exactly that script should be replaced.
  Files old = packaged;
  old["lua/64/Logic/Game.lua"] = "-- the previous version's game script";
  SeedDataFolder(old, "0.9.0");
  // In neither list, so it survives a refresh but would be lost if the folder were wiped as in a
  // full extraction.
  data.Write("appcradle/keep.txt", "not packaged");
  Age("lua/64/Main.lua");
  // Read after Age(), since the file has to keep the time that call left on it; a rewrite with the
  // same bytes would still change it.
  const auto untouched = MTime("lua/64/Main.lua");
  WritePackage();
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());

  EXPECT_TRUE(log.Contains("开始更新本地文件"));
  EXPECT_TRUE(log.Contains("完成更新本地文件"));
  // The full extraction logs this line and the refresh does not, so its absence proves which of
  // the two paths ran.
  EXPECT_FALSE(log.Contains("开始释放本地文件"));
  EXPECT_EQ(ReadData("lua/64/Logic/Game.lua"), packaged["lua/64/Logic/Game.lua"]);
  EXPECT_EQ(MTime("lua/64/Main.lua"), untouched);   // same MD5: not rewritten
  EXPECT_EQ(ReadData("keep.txt"), "not packaged");  // the folder is not wiped
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  const auto messages = updateMessages();
  EXPECT_TRUE(Has(messages, "正在解包文件:>lua/64/Logic/Game.lua"));
  EXPECT_FALSE(Has(messages, "正在解包文件:>lua/64/Main.lua"));
  // The check stored the version, so the next start goes straight to the server.
  EXPECT_EQ(engine::Preferences::GetString("version"), "1.0.0");
  // Asked again within the same run, the check already compares with the version stored above and
  // finds no upgrade.
  EXPECT_FALSE(game()->CheckVersion());
}

TEST_F(ContentUpdateTest, UpgradeWithNothingChangedWritesNothing) {
  SeedDataFolder(packaged, "0.9.0");
  // The list gets an old time as well: a refresh that finds no changed file must leave files.txt
  // alone too, not write the same text again.
  Age("files.txt");
  Age("lua/64/Main.lua");
  const auto listTime = MTime("files.txt");
  const auto fileTime = MTime("lua/64/Main.lua");
  WritePackage();
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("完成更新本地文件"));
  EXPECT_EQ(MTime("files.txt"), listTime);
  EXPECT_EQ(MTime("lua/64/Main.lua"), fileTime);
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(ContentUpdateTest, MalformedAndEscapingPackagedLinesAreReportedAndLeftOut) {
  WritePackage();
  const std::string list = ListOf(packaged) + "lua/64/NoMd5.lua\n../outside.lua|" + Md5("x") + "\n";
  package.Write("assets/files.txt", list);
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  const std::string where = "jar:file://" + package.str() + "!/assets/files.txt";
  EXPECT_TRUE(log.Contains(where + " line 4: no '|' between name and md5: 'lua/64/NoMd5.lua'"));
  EXPECT_TRUE(
      log.Contains(where + " line 5: refused: the name leaves the data folder: '../outside.lua|" + Md5("x") + "'"));
  // The content lives in the appcradle folder below data.path(), so a plain join of
  // "../outside.lua" would land one level up, here.
  EXPECT_FALSE(fs::exists(data.path() / "outside.lua"));
  // The list names only what is in place; the server's list then differs.
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  // Bad lines are skipped one by one; the good entries of the same list are still extracted.
  EXPECT_EQ(ReadData("lua/64/Main.lua"), packaged["lua/64/Main.lua"]);
}

TEST_F(ContentUpdateTest, MissingPackagedFileIsLoggedAndNotListed) {
  WritePackage();
  package.Write("assets/files.txt", ListOf(packaged) + "lua/64/Gone.lua|" + Md5("gone") + "\n");
  // The server lists just the files that exist. Had the missing file been recorded in files.txt,
  // the lists would differ and the run would stop at the prompt instead of starting.
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("不存在的文件:>jar:file://" + package.str() + "!/assets/lua/64/Gone.lua"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(ContentUpdateTest, FileThatCannotBeHashedIsReplaced) {
  SeedDataFolder(packaged, "0.9.0");
  fs::remove(data.path() / "appcradle/lua/64/Main.lua");
  // The folder is empty, which still lets a file take its place; the next test puts something
  // inside to make the replacement fail.
  fs::create_directory(data.path() / "appcradle/lua/64/Main.lua");  // reads fail: not a file
  WritePackage();
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // A file whose MD5 cannot be computed counts as changed, so the run logs the cause and copies
  // the packaged one instead of giving up.
  EXPECT_TRUE(log.ContainsSubstring("Cannot check " + DataPath() + "lua/64/Main.lua (md5file() fail, error:"));
  EXPECT_EQ(ReadData("lua/64/Main.lua"), packaged["lua/64/Main.lua"]);
}

TEST_F(ContentUpdateTest, WriteFailureStopsExtractionAndUnlistsTheFolder) {
  Files old = packaged;
  old["lua/64/Logic/Game.lua"] = "-- old";
  SeedDataFolder(old, "0.9.0");
  // A folder with something in it where a changed file must go cannot be replaced.
  fs::remove(data.path() / "appcradle/lua/64/Logic/Game.lua");
  // Creates Game.lua as a folder holding a file. The entry differs from the package and so has to
  // be replaced, and that replacement is what fails.
  data.Write("appcradle/lua/64/Logic/Game.lua/inner", "x");
  WritePackage();
  ServePackaged();
  StartUntilPrompt();  // without a local list the update is offered
  EXPECT_TRUE(log.ContainsSubstring("Extraction stopped: cannot replace " + DataPath() + "lua/64/Logic/Game.lua"));
  EXPECT_FALSE(log.Contains("完成更新本地文件"));
  // Without "files.txt" the next start extracts everything again.
  EXPECT_FALSE(DataExists("files.txt"));
  EXPECT_TRUE(log.ContainsSubstring("Cannot check files.txt"));
  // Declining the update must still lead to the start, even though a folder sits where the game
  // script belongs.
  Press(kSkip);
  EXPECT_TRUE(RunUntilStarted());
}

// ---- the server list ----------------------------------------------------------

TEST_F(ContentUpdateTest, ListDifferingOnlyInLineEndingsStillPrompts) {
  SeedDataFolder(packaged, "1.0.0");
  // The names and MD5s are the same as in the local list, but every line ends in "\r\n". The
  // prompt therefore shows that the lists are compared as raw text, not entry by entry.
  const std::string crlf = ListOf(packaged, "\r\n");
  ServeVersion(packaged, &crlf);
  StartUntilPrompt();
  // The scripts wait for the player's answer; a prompt on screen means that the start is still
  // pending.
  EXPECT_FALSE(shell::GameManager::initialize);
  EXPECT_NE(loadingPanel(), nullptr);  // the panel stays behind the prompt
  // The fetched list is stored byte for byte, carriage returns included.
  EXPECT_EQ(ReadData("files2.txt"), crlf);
  EXPECT_TRUE(log.Contains("--------------------CreateUpdatePop--------------------------------"));
}

TEST_F(ContentUpdateTest, StampOfTheListRequestHasFourteenDigits) {
  SeedDataFolder(packaged, "1.0.0");
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // An ASSERT because the next line indexes the vector. Equal lists mean no downloads, so the list
  // request is the single one recorded.
  ASSERT_EQ(server.stamps().size(), 1u);
  const std::string stamp = server.stamps()[0];
  EXPECT_EQ(stamp.size(), 14u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
}

TEST_F(ContentUpdateTest, AcceptDownloadsOnlyFilesWhoseMd5Differs) {
  SeedDataFolder(packaged, "1.0.0");
  // One changed script and one new bundle against two untouched scripts, so two of the four listed
  // files should be fetched.
  Files newer = packaged;
  newer["lua/64/Logic/Game.lua"] = R"(
    table.insert(order, 'Game2')
    Game = {}
    function Game.OnInitOK() table.insert(order, 'OnInitOK') end
  )";
  newer["bundles/panels.unity3d"] = "bundle bytes";
  // The unchanged files' lines move: a matching MD5 is enough to keep them.
  std::string list = "bundles/panels.unity3d|" + Md5(newer["bundles/panels.unity3d"]) + "\n";
  // Walks the map backwards, which gives the order bundle, Main.lua, WebRequest.lua, Game.lua. The
  // local list has Game.lua, WebRequest.lua, Main.lua, so a comparison by line position would
  // fetch files that have not changed.
  for (auto it = newer.rbegin(); it != newer.rend(); ++it)
    if (it->first != "bundles/panels.unity3d") list += it->first + "|" + Md5(it->second) + "\n";
  ServeVersion(newer, &list);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());

  EXPECT_EQ(Downloads(), (std::vector<std::string>{"bundles/panels.unity3d", "lua/64/Logic/Game.lua"}));
  EXPECT_EQ(ReadData("bundles/panels.unity3d"), "bundle bytes");
  // The new list is recorded with the server's own text and order, not sorted again; otherwise the
  // next start would find a difference and prompt once more.
  EXPECT_EQ(ReadData("files.txt"), list);
  EXPECT_EQ(prompt(), nullptr);
  // Index 0 is Main, which runs first; index 1 shows that the downloaded game script ran in place
  // of the seeded one.
  EXPECT_EQ(scriptOrder().at(1), "Game2");
  const std::string base = server.base() + "/graphics/unityasset/android/1.0.0/";
  EXPECT_TRUE(log.ContainsSubstring("downloading>>" + base + "lua/64/Logic/Game.lua?v="));
  EXPECT_TRUE(log.Contains("更新完成！！"));
  EXPECT_EQ(updateMessages().back(), "更新完成!!");
  // Every file of one run carries the same stamp.
  auto stamps = server.stamps();
  // One list request and two files. Index 0 belongs to the list, which was fetched before the
  // prompt, so just the two file stamps are compared.
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[1], stamps[2]);
  // Finished downloads are reported as full local paths in the order they were fetched, not as
  // list names.
  auto done = game()->downloadFiles();
  EXPECT_EQ(done,
            (std::vector<std::string>{DataPath() + "bundles/panels.unity3d", DataPath() + "lua/64/Logic/Game.lua"}));
  EXPECT_TRUE(game()->IsDownOK(DataPath() + "bundles/panels.unity3d"));
}

TEST_F(ContentUpdateTest, SkipKeepsTheListSoTheNextStartAsksAgain) {
  SeedDataFolder(packaged, "1.0.0");
  Files newer = packaged;
  newer["lua/64/Extra.lua"] = "-- new";
  ServeVersion(newer);
  StartUntilPrompt();
  Press(kSkip);
  ASSERT_TRUE(RunUntilStarted());
  Step();  // the prompt goes at the end of the frame
  // files.txt stays as it was while files2.txt holds the newer list. That remaining difference is
  // what makes the next start ask again.
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_EQ(ReadData("files2.txt"), ListOf(newer));
  EXPECT_FALSE(DataExists("lua/64/Extra.lua"));
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(prompt(), nullptr);
}

TEST_F(ContentUpdateTest, UnreachableContentServerStartsOnLocalContent) {
  UseContentServer("");  // the test settings' closed port
  SeedDataFolder(packaged, "1.0.0");
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring("更新失败!>"));
  // rfind with position 0 tests for a prefix: the last text views receive begins with the failure
  // mark, and the cause follows it.
  EXPECT_EQ(updateMessages().back().rfind("更新失败!>", 0), 0u);
  EXPECT_FALSE(DataExists("files2.txt"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_EQ(loadingPanel(), nullptr);
}

TEST_F(ContentUpdateTest, UntrustedServerCertificateStartsOnLocalContent) {
  // Done before Start(), so the list request already runs without the extra CA file. The server
  // does serve a matching list, which leaves its certificate as the one thing that can fail.
  engine::WebRequest::SetExtraCaFile("");
  SeedDataFolder(packaged, "1.0.0");
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring("更新失败!>"));
  EXPECT_TRUE(
      log.Contains("The content server's certificate was not accepted; trusted besides the system's: "
                   "no CA file (tls.ca_file, --ca)"));
  EXPECT_FALSE(DataExists("files2.txt"));
}

TEST_F(ContentUpdateTest, ListThatIsNotTextIsRefused) {
  SeedDataFolder(packaged, "1.0.0");
  // The length is given because the text contains zero bytes: built from the literal alone, the
  // string would end after four bytes. The twelve are "PK", two control bytes, two zeros and
  // "binary".
  server.Put("1.0.0/files.txt", std::string("PK\x03\x04\0\0binary", 12));
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // The stamp comes from the request the server recorded, so the whole address in the log can be
  // compared exactly.
  EXPECT_TRUE(log.Contains("更新失败!>the server's file list is not text: " + server.base() +
                           "/graphics/unityasset/android/1.0.0/files.txt?v=" + server.stamps().at(0)));
  EXPECT_FALSE(DataExists("files2.txt"));
  EXPECT_EQ(prompt(), nullptr);
}

TEST_F(ContentUpdateTest, MissingListForTheVersionStartsOnLocalContent) {
  SeedDataFolder(packaged, "1.0.0");
  // Nothing was put on the server, so the request for the list itself gets the 404 and the run
  // goes on with the seeded files.
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("更新失败!>HTTP/1.1 404 Not Found"));
}

// ---- downloads ------------------------------------------------------------------

struct EscapingName {
  const char* name;
  const char* written;  // where a plain join would write: absolute, or below the test's data folder
};

class EscapingEntryTest : public ContentUpdateTest, public ::testing::WithParamInterface<EscapingName> {};

TEST_P(EscapingEntryTest, IsRefusedAndNothingIsWrittenOutside) {
  const EscapingName c = GetParam();
  SeedDataFolder(packaged, "1.0.0");
  const std::string name = c.name;
  const std::string list = ListOf(packaged) + name + "|" + Md5("evil") + "\n";
  ServeVersion(packaged, &list);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("The server's files.txt line 4: refused: the name leaves the data folder: '" + name + "|" +
                           Md5("evil") + "'"));
  // An absolute path is taken as it is, the others below the test's data folder: "../evil.lua"
  // leaves appcradle and would end up as evil.lua directly in data.path().
  const fs::path written = c.written[0] == '/' ? fs::path(c.written) : data.path() / c.written;
  EXPECT_FALSE(fs::exists(written)) << written;
  // The entry is dropped before any request is made, so the server is not even asked for it.
  EXPECT_TRUE(Downloads().empty());
  // The refused entry is not recorded, so files.txt differs from the server's list.
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

// "lua/../../evil.lua" goes into lua, back to appcradle and then one level above it. The drive and
// backslash names would stay inside appcradle on a system where ':' and '\' are ordinary
// characters, as plain odd names; they are refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Names, EscapingEntryTest,
    ::testing::Values(EscapingName{"../evil.lua", "evil.lua"}, EscapingName{"lua/../../evil.lua", "evil.lua"},
                      EscapingName{"/tmp/appcradle-evil-absolute.lua", "/tmp/appcradle-evil-absolute.lua"},
                      EscapingName{"C:/evil.lua", "appcradle/C:"},
                      EscapingName{"..\\evil.lua", "appcradle/..\\evil.lua"},
                      EscapingName{"lua\\..\\..\\evil.lua", "appcradle/lua\\..\\..\\evil.lua"}),
    testsupport::ByName());

TEST_F(ContentUpdateTest, DownloadWhoseMd5DiffersIsNotWrittenAndFailsTheUpdate) {
  SeedDataFolder(packaged, "1.0.0");
  Files newer = packaged;
  newer["lua/64/New.lua"] = "-- as listed";
  ServeVersion(newer);
  // Replaces the body after ServeVersion() has made the list, so the list still carries the MD5 of
  // "-- as listed" while other bytes are sent.
  server.Put("1.0.0/lua/64/New.lua", "-- tampered");
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring("更新失败!>the download of " + server.base() +
                                    "/graphics/unityasset/android/1.0.0/lua/64/New.lua?v="));
  EXPECT_TRUE(log.ContainsSubstring(": lua/64/New.lua does not match its list entry (md5 " + Md5("-- tampered") +
                                    ", expected " + Md5("-- as listed") + ")"));
  EXPECT_FALSE(log.Contains("更新完成！！"));
  EXPECT_FALSE(DataExists("lua/64/New.lua"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  // A file counts as downloaded once its MD5 has matched, so the rejected one does not appear
  // here.
  EXPECT_TRUE(game()->downloadFiles().empty());
}

TEST_F(ContentUpdateTest, MalformedServerLineIsReportedAndNotRecorded) {
  SeedDataFolder(packaged, "1.0.0");
  // The name is acceptable and the separator is there; just the MD5 is malformed. The raw texts
  // differ, so the prompt appears although no good entry needs a download.
  const std::string list = ListOf(packaged) + "lua/64/Bad.lua|not-an-md5\n";
  ServeVersion(packaged, &list);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.Contains("The server's files.txt line 4: the md5 is not 32 hex digits: 'lua/64/Bad.lua|not-an-md5'"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(ContentUpdateTest, FailedDownloadEndsTheRunAndKeepsTheOldList) {
  SeedDataFolder(packaged, "1.0.0");
  Files newer = packaged;
  // The made list is sorted, so A.lua comes before B.lua. Failing A and finding no request for B
  // shows that the run ends at the first failure.
  newer["lua/64/A.lua"] = "-- a";
  newer["lua/64/B.lua"] = "-- b";
  ServeVersion(newer);
  server.SetStatus("1.0.0/lua/64/A.lua", 500);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_TRUE(log.ContainsSubstring("更新失败!>the download of " + server.base() +
                                    "/graphics/unityasset/android/1.0.0/lua/64/A.lua?v="));
  EXPECT_EQ(Downloads(), (std::vector<std::string>{"lua/64/A.lua"}));  // the run stops there
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_FALSE(log.Contains("更新完成！！"));
}

TEST_F(ContentUpdateTest, DownloadWithoutProgressTimesOut) {
  SeedDataFolder(packaged, "1.0.0");
  Files newer = packaged;
  newer["lua/64/Slow.lua"] = "-- slow";
  ServeVersion(newer);
  server.Hold("1.0.0/lua/64/Slow.lua");
  StartUntilPrompt();
  Press(kConfirm);
  // Waits until the server really holds the file's request, so the long frames that follow count
  // against the stalled download and not against the steps before it.
  ASSERT_TRUE(RunUntil([&] { return server.holding(); }));
  // Stepping long frames: the watchdog counts the engine clock's real seconds.
  ASSERT_TRUE(RunUntilStarted(200, 1.f));
  // Two checks because the stamp, unknown here, stands between the file's name and the rest of the
  // line.
  EXPECT_TRUE(log.ContainsSubstring("/lua/64/Slow.lua?v="));
  EXPECT_TRUE(log.ContainsSubstring("made no progress for 30 seconds"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  server.Release();
}

TEST_F(ContentUpdateTest, ListIsReplacedWholeNeverRewrittenInPlace) {
  SeedDataFolder(packaged, "1.0.0");
  Files newer = packaged;
  newer["lua/64/Extra.lua"] = "-- extra";
  ServeVersion(newer);
  // Opened while the old list is in place and read after the update. Replacing the file by a
  // rename leaves this handle on the old one, whereas writing into the same file would show new or
  // mixed text through it.
  std::ifstream before(data.path() / "appcradle/files.txt", std::ios::binary);  // a reader of the old list
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  std::stringstream old;
  old << before.rdbuf();
  EXPECT_EQ(old.str(), ListOf(packaged));  // the open file still holds the whole old list
  EXPECT_EQ(ReadData("files.txt"), ListOf(newer));
  ExpectNoTemporaryFiles();
}

}  // namespace
