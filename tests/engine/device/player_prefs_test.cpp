// The preference store: types and defaults, deletion, atomic saves, a
// restart, and a corrupt file kept aside.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/device/player_prefs.h"
#include "engine/log.h"
#include "support/test_player.h"

using engine::PlayerPrefs;
namespace fs = std::filesystem;

namespace {

// Exercises a process-wide store of typed key and value pairs that is held in memory and written
// to playerprefs.json in the configured folder. Each test starts by shutting the store down and
// configuring it on a fresh temporary folder, and Restart does the same on the same folder to show
// what reached the file. Configure loads, while Save, Shutdown and a change of folder write. The
// later tests put obstacles or damaged files in the folder and check the log, the files left
// behind and the values still in memory.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store outlives a single test, so whatever an earlier one left is dropped before the new
    // folder is loaded.
    PlayerPrefs::Shutdown();
    PlayerPrefs::Configure(dir.str());
  }
  // Runs while the folder member still exists, so the save made by Shutdown has somewhere to go.
  void TearDown() override { PlayerPrefs::Shutdown(); }

  // Tears the store down (saving it, as at shut-down) and loads it again.
  void Restart() {
    PlayerPrefs::Shutdown();
    // Checks that memory really is empty between the two steps, so values found after a restart
    // must have come from the file.
    EXPECT_FALSE(PlayerPrefs::HasKey("i"));
    PlayerPrefs::Configure(dir.str());
  }

  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
    // lists.
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempDir dir;
};

// Puts the captured log lines into one string for failure messages.
std::string Joined(const engine::LogCapture& log) {
  std::string out;
  for (auto& t : log.texts()) out += t + "\n";
  return out;
}

}  // namespace

TEST_F(PlayerPrefsTest, KeepsTypesAndGivesDefaults) {
  PlayerPrefs::SetInt("i", -42);
  PlayerPrefs::SetFloat("f", 0.1f);
  PlayerPrefs::SetString("s", "text");
  EXPECT_EQ(PlayerPrefs::GetInt("i"), -42);
  EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetString("s"), "text");
  // Missing keys and keys of another type give the default.
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
  EXPECT_EQ(PlayerPrefs::GetString("missing", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
  // Even an int read as a float gives the default: the stored type has to match and no number
  // conversion is made.
  EXPECT_EQ(PlayerPrefs::GetFloat("i", 1.5f), 1.5f);
  // A key holds one value: setting another type replaces it.
  PlayerPrefs::SetString("i", "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("i", 3), 3);
  EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  PlayerPrefs::DeleteKey("a");
  // Deleting a key that was never set does nothing and leaves the other keys alone.
  PlayerPrefs::DeleteKey("never-there");
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_TRUE(PlayerPrefs::HasKey("b"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  Restart();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));  // the deletion was saved too
}

TEST_F(PlayerPrefsTest, SurvivesARestartWithTypes) {
  // The length is given because the text contains a zero byte, at which a plain literal would end:
  // three bytes plus the six of " bytes" make 9.
  const std::string binary("\xff\x00\x01 bytes", 9);
  PlayerPrefs::SetInt("i", 2147483647);
  PlayerPrefs::SetFloat("f", 3.14159f);
  // JSON has no number for NaN, so this value checks that the file format has a way of its own to
  // carry it.
  PlayerPrefs::SetFloat("nan", std::nanf(""));
  PlayerPrefs::SetString("s", "multi\nline \"quoted\" \xe4\xb8\xad");
  PlayerPrefs::SetString("bin", binary);
  // Keys must survive arbitrary bytes just as values do.
  PlayerPrefs::SetString(binary, "binary key");
  PlayerPrefs::SetString("empty", "");
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("i"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetFloat("f"), 3.14159f);
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_EQ(PlayerPrefs::GetString("s"), "multi\nline \"quoted\" \xe4\xb8\xad");
  EXPECT_EQ(PlayerPrefs::GetString("bin"), binary);
  EXPECT_EQ(PlayerPrefs::GetString(binary), "binary key");
  // An empty string is a stored value, so its key must still exist after the restart.
  EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);  // a string did not come back as something else
}

TEST_F(PlayerPrefsTest, SaveWritesTheFileAndLeavesNoTemporary) {
  EXPECT_EQ(PlayerPrefs::filePath(), (dir.path() / "playerprefs.json").string());
  PlayerPrefs::SetInt("i", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"playerprefs.json"}));
  // The second save has to replace an existing file, which the first did not.
  PlayerPrefs::SetInt("i", 2);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"playerprefs.json"}));
  // Looks at the file's own text, since GetInt would answer from memory whether or not the save
  // had worked.
  EXPECT_NE(dir.Read("playerprefs.json").find("\"int\": 2"), std::string::npos) << dir.Read("playerprefs.json");
}

TEST_F(PlayerPrefsTest, SaveMakesAMissingFolder) {
  // Neither level exists yet, so Save has to create both.
  const std::string nested = (dir.path() / "a" / "b").string();
  PlayerPrefs::Configure(nested);
  PlayerPrefs::SetInt("x", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::exists(fs::path(nested) / "playerprefs.json"));
}

TEST_F(PlayerPrefsTest, FailedSaveIsLoggedAndKeepsTheValues) {
  // A folder where the file should be: the rename cannot replace it.
  fs::create_directory(dir.path() / "playerprefs.json");
  // The entry inside keeps the folder from being empty, so it cannot be swapped out as an empty
  // one might be.
  fs::create_directory(dir.path() / "playerprefs.json" / "x");
  engine::LogCapture log;
  PlayerPrefs::SetInt("i", 1);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(log.ContainsSubstring("PlayerPrefs: cannot save " + PlayerPrefs::filePath() + ": ")) << Joined(log);
  // A failed save leaves the values in memory, so a later save can still write them.
  EXPECT_EQ(PlayerPrefs::GetInt("i"), 1);
  // No temporary file is left behind.
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"playerprefs.json"}));
  fs::remove_all(dir.path() / "playerprefs.json");  // lets the tear-down save
}

TEST_F(PlayerPrefsTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  // The texts fail at different stages: broken syntax, a correct header with an entry that has a
  // key but no value, and a format name that is not the store's own.
  const char* texts[] = {"{not json", R"({"format": "appcradle-prefs", "version": 1, "entries": [{"key": "a"}]})",
                         R"({"format": "something else"})", ""};
  for (const char* text : texts) {
    // Shutdown comes before the folder is cleared, because its save could otherwise put a file
    // back. Clearing also removes the copy kept in the last round, which would push the next one
    // to a numbered name.
    PlayerPrefs::Shutdown();
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    dir.Write("playerprefs.json", text);
    engine::LogCapture log;
    PlayerPrefs::Configure(dir.str());
    const std::string file = PlayerPrefs::filePath();
    ASSERT_EQ(log.entries().size(), 1u) << text;
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_TRUE(log.ContainsSubstring("PlayerPrefs: " + file + " is unreadable (")) << Joined(log);
    EXPECT_TRUE(log.ContainsSubstring("; kept as " + file + ".corrupt, starting empty")) << Joined(log);
    EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), text);
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // The store works on, and a save does not touch the kept copy.
    PlayerPrefs::SetInt("a", 7);
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), text);
    // Still the one error from loading: setting and saving afterwards log nothing more.
    EXPECT_EQ(log.entries().size(), 1u);
  }
}

TEST_F(PlayerPrefsTest, ASecondCorruptFileDoesNotReplaceTheFirstKeptCopy) {
  dir.Write("playerprefs.json.corrupt", "first");
  dir.Write("playerprefs.json", "second");
  engine::LogCapture log;
  // SetUp already configured this folder, so the call must load it again. The store has no changes
  // at this point, and the file is read as it stands, not overwritten first.
  PlayerPrefs::Configure(dir.str());
  EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), "first");
  // When the plain .corrupt name is taken, a number is added and the older copy stays as it was.
  EXPECT_EQ(dir.Read("playerprefs.json.corrupt.1"), "second");
}

TEST_F(PlayerPrefsTest, ConfiguringAnotherFolderSavesTheFirst) {
  testsupport::TempDir other;
  PlayerPrefs::SetString("where", "first");
  // No Save was called: changing the folder writes the old one first and then loads the new one,
  // which has no such key.
  PlayerPrefs::Configure(other.str());
  EXPECT_FALSE(PlayerPrefs::HasKey("where"));
  // Going back reads the value from the first folder's file. It also means the tear-down saves
  // there and not into the second folder, which is deleted when this test ends.
  PlayerPrefs::Configure(dir.str());
  EXPECT_EQ(PlayerPrefs::GetString("where"), "first");
}

TEST(PlayerPrefsMemoryTest, WithoutAFolderTheStoreIsMemoryOnly) {
  // There is no fixture to reset the store here, so this clears it and leaves it with no folder.
  PlayerPrefs::Shutdown();
  EXPECT_EQ(PlayerPrefs::filePath(), "");
  PlayerPrefs::SetInt("m", 1);
  // With no folder there is nothing to write, and Save reports success, not failure.
  EXPECT_TRUE(PlayerPrefs::Save());
  EXPECT_EQ(PlayerPrefs::GetInt("m"), 1);
  // Nothing was written anywhere, so shutting down loses the value for good.
  PlayerPrefs::Shutdown();
  EXPECT_FALSE(PlayerPrefs::HasKey("m"));
}
