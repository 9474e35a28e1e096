// Snapshot.Write as scripts call it: a PNG of the screen under the data
// folder; names that would leave the folder are refused with a Lua error.
#include "lua/engine_view/snapshot_lua.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/image.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"
#include "support/platform_fixture.h"

namespace {

// The screen size is set in the constructor, so the 16 by 8 setting is in place before SetUp opens
// the engine view. SetUp then builds one object with a Canvas and an Image, so a scene exists when
// a script calls Snapshot.Write.
class SnapshotLuaTest : public luatest::LuaFixture<testsupport::PlatformTest> {
 protected:
  SnapshotLuaTest() { Reconfigure({"device.screen=[16,8]"}); }
  void SetUp() override {
    lua::OpenEngineView(lua);
    auto* canvas = engine::SceneObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::Image>();
  }
  // SetSnapshotFolder takes no state, so the function it holds is not tied to this fixture's lua.
  // The first test installs one that captures `this`; clearing it here keeps it from outliving the
  // fixture.
  void TearDown() override { lua::SetSnapshotFolder(nullptr); }
};

}  // namespace

TEST_F(SnapshotLuaTest, WritesUnderTheDataFolder) {
  Run(R"lua(Snapshot.Write("shots/first.png"))lua");
  // The test makes no "shots" folder itself, so the write has to create it.
  EXPECT_TRUE(std::filesystem::exists(data.path() / "shots" / "first.png"));

  lua::SetSnapshotFolder([this] { return DataPath(); });  // the shell's data folder
  Run(R"lua(Snapshot.Write("second.png"))lua");
  // The path is joined without a separator, so DataPath() has to end in one.
  EXPECT_TRUE(std::filesystem::exists(DataPath() + "second.png"));
  EXPECT_EQ(Top(), 0);
}

TEST_F(SnapshotLuaTest, NamesLeavingTheFolderAreRefused) {
  // "a/../../out.png" goes down one level and up two, so it ends as "../out.png". The last name
  // reaches Lua source with two backslashes, which Lua's string escapes turn into one.
  for (const char* name : {"../out.png", "/tmp/out.png", "a/../../out.png", "", "a\\\\b.png"}) {
    SCOPED_TRACE(name);
    const std::string shown = std::string(name) == "a\\\\b.png" ? "a\\\\b.png" : name;
    // Both texts are pasted into Lua source and go through the same escapes. The message is
    // compared whole, so a chunk name and line in front of it would fail the test.
    Run(std::string(R"lua(
      local ok, err = pcall(Snapshot.Write, ")lua") +
        name + R"lua(")
      assert(not ok)
      assert(err == 'Snapshot.Write: "' .. ")lua" +
        shown + R"lua(" .. '" is not a file name inside the data folder', err)
    )lua");
  }
  // Both climbing names would have landed here, one level above the data folder.
  EXPECT_FALSE(std::filesystem::exists(data.path().parent_path() / "out.png"));
}

TEST_F(SnapshotLuaTest, AFileThatCannotBeWrittenIsALuaError) {
  // "plain" is a regular file, so no folder of that name can be made for x.png.
  data.Write("plain", "");
  Run(R"lua(
    local ok, err = pcall(Snapshot.Write, "plain/x.png")
    assert(not ok)
    assert(err:find("Snapshot.Write: cannot write the snapshot ", 1, true) == 1, err)
  )lua");
}

// A link planted in the data folder never takes the picture elsewhere, and
// a write that fails says why (not "Success").
TEST_F(SnapshotLuaTest, LinksAreNotFollowedAndAFailureSaysWhy) {
  testsupport::TempDir outside;
  outside.Write("victim.txt", "keep");
  std::filesystem::create_directories(data.path() / "shots");
  // This link stands for a folder in the middle of a path; the next one is the final name itself.
  // The two are treated differently: the first is refused, the second replaced.
  std::filesystem::create_directory_symlink(outside.path(), data.path() / "linked");
  std::filesystem::create_symlink(outside.path() / "victim.txt", data.path() / "shots" / "link.png");
  std::filesystem::create_directories(data.path() / "shots" / "folder.png");
  struct Case {
    const char* name;
    std::string error;  // the end of the message; "" when it is written
  };
  // "linked/deeper/x.png" must report "linked", the first link on the way, not the part below it.
  const Case cases[] = {
      {"linked/x.png", (data.path() / "linked").string() + " is a symbolic link"},
      {"linked/deeper/x.png", (data.path() / "linked").string() + " is a symbolic link"},
      {"shots/link.png", ""},  // the link itself is replaced
      {"shots/folder.png", ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Handing the texts over as globals keeps temporary paths out of the Lua source, so they need
    // no escaping.
    lua.SetGlobal("name", std::string(c.name));
    lua.SetGlobal("expected", c.error);
    // Just the tail of the message is compared. The written case needs its own branch, because
    // sub(-0) returns the whole string and not an empty one.
    Run(R"lua(
      local ok, err = pcall(Snapshot.Write, name)
      if expected == "" then assert(ok, err) else
        assert(not ok and err:sub(-#expected) == expected, err)
      end
    )lua");
  }
  EXPECT_EQ(outside.Read("victim.txt"), "keep");
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "x.png"));
  EXPECT_FALSE(std::filesystem::is_symlink(data.path() / "shots" / "link.png"));
  // Neither the successful write nor the one stopped by "folder.png" may leave a ".partial" file
  // behind.
  for (auto& entry : std::filesystem::directory_iterator(data.path() / "shots"))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}
