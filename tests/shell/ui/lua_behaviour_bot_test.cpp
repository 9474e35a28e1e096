// A bot script playing the panel through the automation API, as a tester
// would check a panel's script bindings headless.
#include <memory>

#include "lua/engine_view/automation_script.h"
#include "lua_panel_fixture.h"

namespace {

// The panel, its controls and the Lua helpers come from LuaPanelTest; this adds a script that runs
// across frames in the same Lua state, so it can use lb and find.
class LuaBehaviourBotTest : public scriptbound::LuaPanelTest {
 protected:
  // Alternates one Resume with one frame, since a gesture in the script needs frames to pass
  // before it can go on. The limit of 600 frames of 0.05 s is 30 s of scene time; a script that
  // hangs comes back as Running, which the caller's check rejects, instead of blocking the run.
  lua::AutomationScript::Status Play(const std::string& code) {
    script = std::make_unique<lua::AutomationScript>(state(), files.Write("bot.lua", code));
    for (int i = 0; i < 600 && script->Resume() == lua::AutomationScript::Status::Running; ++i) Step(0.05f);
    return script->status();
  }
  testsupport::TempDir files;
  std::unique_ptr<lua::AutomationScript> script;
};

// The drag begins inside the slider's box, which spans x 100 to 300, and ends on its right edge,
// hence the maximum of 10. The volume is kept as a named field because a drag may report many
// values, which would upset the joined list. A failed assert ends the script with another status
// and its text in failure().
TEST_F(LuaBehaviourBotTest, ClicksLongPressesDragsAndTypingReachThePanelsFunctions) {
  const auto status = Play(R"lua(
    local seen = {}
    local function note(tag) return function(_, v) table.insert(seen, v == nil and tag or tag .. "=" .. tostring(v)) end end
    lb:AddClick(find("Play"), note("play"))
    lb:AddLongPress(find("Gift"), note("gift"))
    lb:AddSlider(find("Volume"), function(_, v) seen.volume = v end)
    lb:AddInputFieldEndEditHandler(find("Name"), function(text) table.insert(seen, "name=" .. text) end)

    Automation.Click("Canvas/HomePanel/Play")
    Automation.LongPress("Canvas/HomePanel/Gift", 0.7)
    Automation.Drag({x = 110, y = 400}, {x = 300, y = 400}, 0.3)
    Automation.Type("Canvas/HomePanel/Name", "Ann\n")
    assert(table.concat(seen, ",") == "play,gift,name=Ann", table.concat(seen, ","))
    assert(seen.volume == 10, tostring(seen.volume))
  )lua");
  EXPECT_EQ(status, lua::AutomationScript::Status::Finished) << script->failure() << "\n" << luatest::Joined(log);
}

}  // namespace
