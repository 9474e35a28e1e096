// The preference store: types and defaults, deletion, atomic saves, a
// restart, and a corrupt file kept aside.
#include "engine/device/preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/log.h"
#include "support/test_player.h"

using engine::Preferences;
namespace fs = std::filesystem;

namespace {

// Drives the static Preferences store through a fixture that gives each test its own temporary
// folder. SetUp attaches the store to that folder and TearDown shuts it down, which also saves it,
// so values pass from setters to memory, from memory to playerprefs.json, and back on the next
// Configure. The tests read results through the getters, through the raw file text, through the
// folder listing and through captured log lines. The store is shared by the whole process, so each
// test must start from Shutdown and must leave a folder that the final save can still use.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shut down first: values set by an earlier test live in the same static store, and
    // configuring a new folder saves the old store instead of dropping it silently.
    Preferences::Shutdown();
    Preferences::Configure(dir.str());
  }
  // Runs before the dir member is destroyed, so the save made by Shutdown still has a folder to go
  // to.
  void TearDown() override { Preferences::Shutdown(); }

  // Tears the store down (saving it, as at shut-down) and loads it again.
  void Restart() {
    Preferences::Shutdown();
    // Shows that memory was really emptied, so whatever a test reads after Configure must have
    // come from the file.
    EXPECT_FALSE(Preferences::HasKey("i"));
    Preferences::Configure(dir.str());
  }

  // directory_iterator gives no fixed order; sorting lets callers compare with an exact list,
  // which also catches a leftover temporary file.
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempDir dir;
};

std::string Joined(const engine::LogCapture& log) {
  std::string out;
  for (auto& t : log.texts()) out += t + "\n";
  return out;
}

}  // namespace

TEST_F(PreferencesTest, KeepsTypesAndGivesDefaults) {
  Preferences::SetInt("i", -42);
  Preferences::SetFloat("f", 0.1f);
  Preferences::SetString("s", "text");
  EXPECT_EQ(Preferences::GetInt("i"), -42);
  // Exact comparison is right here: the very float that was stored must come back, not a rounded
  // neighbour.
  EXPECT_EQ(Preferences::GetFloat("f"), 0.1f);
  EXPECT_EQ(Preferences::GetString("s"), "text");
  // Missing keys and keys of another type give the default.
  EXPECT_EQ(Preferences::GetInt("missing", 5), 5);
  EXPECT_EQ(Preferences::GetString("missing", "d"), "d");
  // Key s holds text, so an int read gives the caller's 9 instead of trying to convert it.
  EXPECT_EQ(Preferences::GetInt("s", 9), 9);
  EXPECT_EQ(Preferences::GetString("i", "d"), "d");
  // Not even int to float is converted: i holds -42, yet the default 1.5 comes back.
  EXPECT_EQ(Preferences::GetFloat("i", 1.5f), 1.5f);
  // A key holds one value: setting another type replaces it.
  Preferences::SetString("i", "now text");
  // The earlier -42 is gone, not hidden behind the text, so the int read falls to its default 3.
  EXPECT_EQ(Preferences::GetInt("i", 3), 3);
  EXPECT_EQ(Preferences::GetString("i"), "now text");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAll) {
  Preferences::SetInt("a", 1);
  Preferences::SetInt("b", 2);
  EXPECT_TRUE(Preferences::HasKey("a"));
  Preferences::DeleteKey("a");
  // Deleting an absent key must change nothing; b is checked below to prove it.
  Preferences::DeleteKey("never-there");
  EXPECT_FALSE(Preferences::HasKey("a"));
  EXPECT_TRUE(Preferences::HasKey("b"));
  Preferences::DeleteAll();
  EXPECT_FALSE(Preferences::HasKey("b"));
  Restart();
  EXPECT_FALSE(Preferences::HasKey("b"));  // the deletion was saved too
}

TEST_F(PreferencesTest, SurvivesARestartWithTypes) {
  // The length 9 is needed: 3 odd bytes plus 6 for " bytes". Without it the string would end at
  // the NUL, after one byte.
  const std::string binary("\xff\x00\x01 bytes", 9);
  // The largest 32-bit int, which would be altered if the file kept it as a float.
  Preferences::SetInt("i", 2147483647);
  Preferences::SetFloat("f", 3.14159f);
  // JSON has no number form for NaN, so the file needs another way to hold it. NaN also differs
  // from itself, hence isnan below instead of a comparison.
  Preferences::SetFloat("nan", std::nanf(""));
  Preferences::SetString("s", "multi\nline \"quoted\" \xe4\xb8\xad");
  Preferences::SetString("bin", binary);
  // Keys must survive as raw bytes too, not just values.
  Preferences::SetString(binary, "binary key");
  Preferences::SetString("empty", "");
  Restart();
  EXPECT_EQ(Preferences::GetInt("i"), 2147483647);
  EXPECT_EQ(Preferences::GetFloat("f"), 3.14159f);
  EXPECT_TRUE(std::isnan(Preferences::GetFloat("nan")));
  EXPECT_EQ(Preferences::GetString("s"), "multi\nline \"quoted\" \xe4\xb8\xad");
  EXPECT_EQ(Preferences::GetString("bin"), binary);
  EXPECT_EQ(Preferences::GetString(binary), "binary key");
  // An empty text is a value of its own: the key must still exist after the reload.
  EXPECT_TRUE(Preferences::HasKey("empty"));
  EXPECT_EQ(Preferences::GetInt("s", -1), -1);  // a string did not come back as something else
}

TEST_F(PreferencesTest, SaveWritesTheFileAndLeavesNoTemporary) {
  EXPECT_EQ(Preferences::filePath(), (dir.path() / "playerprefs.json").string());
  Preferences::SetInt("i", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"playerprefs.json"}));
  // The first save creates the file, the second has to replace an existing one; both must end with
  // a single file.
  Preferences::SetInt("i", 2);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"playerprefs.json"}));
  // Looks at the raw text, so this fixes the type name and the spacing used on disk.
  EXPECT_NE(dir.Read("playerprefs.json").find("\"int\": 2"), std::string::npos) << dir.Read("playerprefs.json");
}

TEST_F(PreferencesTest, SaveMakesAMissingFolder) {
  // Neither a nor b exists yet, so the save has to create two levels.
  const std::string nested = (dir.path() / "a" / "b").string();
  Preferences::Configure(nested);
  Preferences::SetInt("x", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_TRUE(fs::exists(fs::path(nested) / "playerprefs.json"));
}

TEST_F(PreferencesTest, FailedSaveIsLoggedAndKeepsTheValues) {
  // A folder where the file should be: the rename cannot replace it.
  fs::create_directory(dir.path() / "playerprefs.json");
  // The child keeps the folder from being empty, so a plain remove could not clear the way for the
  // file either.
  fs::create_directory(dir.path() / "playerprefs.json" / "x");
  engine::LogCapture log;
  Preferences::SetInt("i", 1);
  EXPECT_FALSE(Preferences::Save());
  EXPECT_TRUE(log.ContainsSubstring("Preferences: cannot save " + Preferences::filePath() + ": ")) << Joined(log);
  EXPECT_EQ(Preferences::GetInt("i"), 1);
  // No temporary file is left behind.
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"playerprefs.json"}));
  fs::remove_all(dir.path() / "playerprefs.json");  // lets the tear-down save
}

TEST_F(PreferencesTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  // Four ways to be unreadable: broken JSON, an entry with a key but no value, a foreign format
  // name, and an empty file.
  const char* texts[] = {"{not json", R"({"format": "appcradle-prefs", "version": 1, "entries": [{"key": "a"}]})",
                         R"({"format": "something else"})", ""};
  for (const char* text : texts) {
    // Shut down before the folder is wiped: the store still holds a = 7 from the round before, and
    // its save must not land on the text written below.
    Preferences::Shutdown();
    // Also removes the kept copy of the last round; with it in place the next one would get the
    // name .corrupt.1.
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    dir.Write("playerprefs.json", text);
    engine::LogCapture log;
    Preferences::Configure(dir.str());
    const std::string file = Preferences::filePath();
    ASSERT_EQ(log.entries().size(), 1u) << text;
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_TRUE(log.ContainsSubstring("Preferences: " + file + " is unreadable (")) << Joined(log);
    EXPECT_TRUE(log.ContainsSubstring("; kept as " + file + ".corrupt, starting empty")) << Joined(log);
    EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), text);
    // The second text names a, so this shows that a half-good file is dropped whole.
    EXPECT_FALSE(Preferences::HasKey("a"));
    // The store works on, and a save does not touch the kept copy.
    Preferences::SetInt("a", 7);
    EXPECT_TRUE(Preferences::Save());
    EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), text);
    // Still the one entry from loading: the save added no message.
    EXPECT_EQ(log.entries().size(), 1u);
  }
}

TEST_F(PreferencesTest, ASecondCorruptFileDoesNotReplaceTheFirstKeptCopy) {
  dir.Write("playerprefs.json.corrupt", "first");
  dir.Write("playerprefs.json", "second");
  engine::LogCapture log;
  // SetUp already named this folder; the test relies on Configure reading it again without first
  // saving the untouched store over the text just written.
  Preferences::Configure(dir.str());
  EXPECT_EQ(dir.Read("playerprefs.json.corrupt"), "first");
  EXPECT_EQ(dir.Read("playerprefs.json.corrupt.1"), "second");
}

TEST_F(PreferencesTest, ConfiguringAnotherFolderSavesTheFirst) {
  testsupport::TempDir other;
  Preferences::SetString("where", "first");
  // No Save call comes before this: the switch itself must write the first folder's values.
  Preferences::Configure(other.str());
  EXPECT_FALSE(Preferences::HasKey("where"));
  // Going back also matters for the end of the test: other is destroyed before TearDown saves.
  Preferences::Configure(dir.str());
  EXPECT_EQ(Preferences::GetString("where"), "first");
}

TEST(PreferencesMemoryTest, WithoutAFolderTheStoreIsMemoryOnly) {
  // A plain TEST has no fixture to set a folder, and this drops one that an earlier test may have
  // left.
  Preferences::Shutdown();
  EXPECT_EQ(Preferences::filePath(), "");
  Preferences::SetInt("m", 1);
  // Having nowhere to write counts as success, not as a failed save.
  EXPECT_TRUE(Preferences::Save());
  EXPECT_EQ(Preferences::GetInt("m"), 1);
  Preferences::Shutdown();
  EXPECT_FALSE(Preferences::HasKey("m"));
}
