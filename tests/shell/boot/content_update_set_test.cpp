// A content update is all or nothing: a failure anywhere in the run leaves
// the whole old set, and a run killed while the new set replaces the old is
// completed at the next start before any script runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "content_update_fixture.h"
#include "shell/boot/content_journal.h"
#include "shell/boot/file_list.h"

using namespace boottest;
namespace fs = std::filesystem;

namespace {

const char* const kGame = "lua/64/Logic/Game.lua";
const char* const kWebRequest = "lua/64/Logic/WebRequest.lua";

// The server changes the game script and the request script; the game
// script comes first in the list.
class ContentSetTest : public ContentUpdateTest {
 protected:
  ContentSetTest() {
    newer = packaged;
    newer[kGame] = R"(
      table.insert(order, 'Game2')
      Game = {}
      function Game.OnInitOK() table.insert(order, 'OnInitOK') end
    )";
    newer[kWebRequest] = R"(
      table.insert(order, 'WebRequest2')
      WebRequest = {}
      function WebRequest.Start() table.insert(order, 'Start') end
      function WebRequest.Unload() end
    )";
    SeedDataFolder(packaged, "1.0.0");
    ServeVersion(newer);
  }
  void ExpectSet(const Files& set) {
    for (const auto& [name, bytes] : set) EXPECT_EQ(ReadData(name), bytes) << name;
    EXPECT_EQ(ReadData("files.txt"), ListOf(set));
  }
  Files newer;
};

TEST_F(ContentSetTest, FailureAfterAFetchedFileStartsOnTheWholeOldSet) {
  server.SetStatus(std::string("1.0.0/") + kWebRequest, 500);
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(Downloads(), (std::vector<std::string>{kGame, kWebRequest}));
  ExpectSet(packaged);
  EXPECT_EQ(scriptOrder(), (std::vector<std::string>{"Main", "Game", "WebRequest", "Start", "OnInitOK"}));
  EXPECT_FALSE(DataExists(shell::ContentJournal::kJournalName));
  ExpectNoTemporaryFiles();

  // Fixed: the next start fetches only what it has not staged yet.
  server.SetStatus(std::string("1.0.0/") + kWebRequest, 200);
  Restart();
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; }));
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(Downloads(), (std::vector<std::string>{kGame, kWebRequest, kWebRequest}));
  ExpectSet(newer);
  EXPECT_EQ(scriptOrder(), (std::vector<std::string>{"Main", "Game2", "WebRequest2", "Start", "OnInitOK"}));
  EXPECT_FALSE(DataExists(shell::ContentJournal::kStagingName));
  EXPECT_FALSE(DataExists(shell::ContentJournal::kJournalName));
}

TEST_F(ContentSetTest, StagedFilesOfAnotherListAreNotKept) {
  data.Write(std::string("appcradle/") + shell::ContentJournal::kStagingName + "/0123", "from an older update");
  StartUntilPrompt();
  Press(kConfirm);
  ASSERT_TRUE(RunUntilStarted());
  ExpectSet(newer);
  EXPECT_FALSE(DataExists(shell::ContentJournal::kStagingName));
}

// Where a kill during the replacement may land: how many staged files were
// moved, and whether "files.txt" was written.
struct KillMoment {
  const char* name;
  int moved;
  bool listWritten;
};

class InterruptedReplacementTest : public ContentSetTest, public ::testing::WithParamInterface<KillMoment> {
 protected:
  // The data folder as a run killed at that moment leaves it.
  void LeaveAsKilled(const KillMoment& moment) {
    std::vector<shell::FileListEntry> staged;
    for (const char* name : {kGame, kWebRequest}) {
      staged.push_back({name, Md5(newer[name])});
      data.Write("appcradle/" + shell::ContentJournal::StagedPath(name).substr(DataPath().size()), newer[name]);
    }
    std::string why;
    ASSERT_TRUE(shell::ContentJournal::Write(staged, ListOf(newer), &why)) << why;
    for (int i = 0; i < moment.moved; ++i)
      fs::rename(shell::ContentJournal::StagedPath(staged[i].name), DataPath() + staged[i].name);
    if (moment.listWritten) data.Write("appcradle/files.txt", ListOf(newer));
  }
};

TEST_P(InterruptedReplacementTest, IsCompletedBeforeTheScriptsRun) {
  LeaveAsKilled(GetParam());
  Start();
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(prompt(), nullptr);
  ExpectSet(newer);
  EXPECT_EQ(scriptOrder(), (std::vector<std::string>{"Main", "Game2", "WebRequest2", "Start", "OnInitOK"}));
  EXPECT_TRUE(log.Contains("Content update: completing the replacement of 2 file(s) an interrupted run began"));
  EXPECT_TRUE(Downloads().empty());
  EXPECT_FALSE(DataExists(shell::ContentJournal::kJournalName));
  EXPECT_FALSE(DataExists(shell::ContentJournal::kStagingName));
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedReplacementTest,
                         ::testing::Values(KillMoment{"BeforeTheFirstMove", 0, false},
                                           KillMoment{"BetweenTheMoves", 1, false},
                                           KillMoment{"BeforeTheList", 2, false},
                                           KillMoment{"BeforeTheJournalWent", 2, true}),
                         [](const ::testing::TestParamInfo<KillMoment>& info) { return std::string(info.param.name); });

TEST_F(ContentSetTest, StagedFileLostAfterTheJournalUnlistsItsName) {
  std::string why;
  ASSERT_TRUE(shell::ContentJournal::Write({{kGame, Md5(newer[kGame])}}, ListOf(newer), &why)) << why;
  Start();
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; }));
  EXPECT_TRUE(log.Contains("Content update: the staged file for lua/64/Logic/Game.lua is missing"));
  EXPECT_EQ(ReadData(kGame), packaged[kGame]);
  // Listed without the game script, so the update is offered again.
  EXPECT_EQ(ReadData("files.txt").find(kGame), std::string::npos);
  EXPECT_FALSE(DataExists(shell::ContentJournal::kJournalName));
}

TEST_F(ContentSetTest, UnreadableJournalChangesNothing) {
  data.Write(std::string("appcradle/") + shell::ContentJournal::kJournalName, "2\nlua/64/Logic/Game.lua|zz\n");
  Start();
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; }));
  EXPECT_TRUE(log.ContainsSubstring("Content update: ignoring the unreadable " + DataPath() + "files.journal ("));
  ExpectSet(packaged);
  EXPECT_FALSE(DataExists(shell::ContentJournal::kJournalName));
}

}  // namespace
