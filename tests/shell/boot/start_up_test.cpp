// The start-up spine: Main asks the facade to start up, the managers come in
// their fixed order, the entry scripts run and shut-down closes them.
#include "shell/boot/start_up.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/scene.h"
#include "framework/lua_manager.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/install.h"
#include "support/platform_fixture.h"

using namespace shell;

namespace {
// Each test gets a new player whose package holds three small scripts. Each of them appends its
// name to one Lua table, order, so the sequence can be read back afterwards.
class StartUpTest : public testsupport::PlatformTest {
 protected:
  StartUpTest() {
    Install();
    // The flag is static and outlives a test. StartScripts waits for it to become true, so a value
    // left over from an earlier test would end that wait at once.
    GameManager::initialize = false;
    // Main.lua creates the table the other two scripts append to. If it did not run first, their
    // table.insert would fail on a nil value.
    WriteScript("Main.lua", "order = {} function Main() table.insert(order, 'Main') end");
    // okCount starts as nil and becomes 1 on the first call and 2 on a second, which is how a
    // repeated start-up would show.
    WriteScript("Logic/Game.lua", R"(
      table.insert(order, 'Game')
      Game = {}
      function Game.OnInitOK() table.insert(order, 'OnInitOK'); okCount = (okCount or 0) + 1 end
    )");
    WriteScript("Logic/WebRequest.lua", "table.insert(order, 'WebRequest') WebRequest = {}");
  }
  // Shutdown comes before Uninstall. In the shut-down test the player has already been shut down
  // by then, so a second call must do no harm.
  ~StartUpTest() override {
    player().Shutdown();
    Uninstall();
  }
  // Packaged scripts: the first start extracts them into the data folder.
  void WriteScript(const std::string& name, const std::string& text) {
    package.Write("assets/lua/64/" + name, text);
    // One line per script: its path, a bar and the digest of its text. The list grows with each
    // call and is written out whole again, so it names the scripts added so far.
    list_ += "lua/64/" + name + "|" + Util::md5(text) + "\n";
    package.Write("assets/files.txt", list_);
  }
  // Frames until the content check (the test settings' content server is a
  // closed port) has handed over to the scripts.
  void StartScripts() {
    // The wait is a static setting, so it is put back to 0 below. EXPECT_TRUE, unlike ASSERT_TRUE,
    // goes on after a failure, so the reset runs even when start-up does not finish.
    engine::WebRequest::SetPumpWaitMilliseconds(5);
    EXPECT_TRUE(StepUntil([] { return GameManager::initialize; }));
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }
  std::string list_;
  // The start-up scene: Main, the managers' object and the UI roots.
  void BuildScene() {
    // Adding Main starts nothing yet: the managers appear once a frame has run.
    engine::SceneObject::Create("Main")->AddComponent<Main>();
    engine::SceneObject::Create("GameManager");
    engine::SceneObject::Create("ViewContent")->tag = "ViewContent";
    engine::SceneObject::Create("PopContent")->tag = "PopContent";
  }
  framework::Facade& facade() { return framework::Facade::Instance(); }
  // The manager is used without a null check, so call this only after start-up has registered it.
  lua::State* lua() { return facade().GetManager<framework::LuaManager>(ManagerName::Lua)->state(); }
  engine::LogCapture log;
};
}  // namespace

TEST_F(StartUpTest, ManagersComeInTheirFixedOrderBeforeTheFirstFrame) {
  BuildScene();
  EXPECT_TRUE(facade().ManagerNames().empty());
  Step();
  // Comparing the whole vector checks the order and also that there is no extra manager.
  EXPECT_EQ(facade().ManagerNames(),
            (std::vector<std::string>{"LuaManager", "PanelManager", "SoundManager", "TimeManager", "ResourceManager",
                                      "ThreadManager", "ObjectPoolManager", "WebRequestManager", "WebSocketManager",
                                      "ThinkingAnalyticsManager", "BossAnimationRenderManager", "GameManager"}));
  // Network has a name constant, but start-up registers no manager under it, so the lookup gives
  // null.
  EXPECT_EQ(facade().GetManager(ManagerName::Network), nullptr);
  EXPECT_TRUE(facade().HasCommand(NotiConst::DISPATCH_MESSAGE));
  EXPECT_FALSE(facade().HasCommand(NotiConst::START_UP));
  // The managers' object survives scene loads.
  engine::SceneObject* host = engine::SceneObject::Find("GameManager");
  EXPECT_EQ(host->scene(), engine::Scenes::GetKeepAcrossScenesScene());
  EXPECT_EQ(host->GetComponents<GameManager>().size(), 1u);
}

TEST_F(StartUpTest, EntryScriptsRunInOrderThenOnInitOK) {
  BuildScene();
  StartScripts();
  EXPECT_TRUE(GameManager::initialize);
  auto order = lua()->GetTable("order").SequencePart();
  std::vector<std::string> names;
  for (auto& v : order) names.push_back(v.string());
  // OnInitOK is defined by the second script yet comes last: it is called after WebRequest.lua has
  // run too.
  EXPECT_EQ(names, (std::vector<std::string>{"Main", "Game", "WebRequest", "OnInitOK"}));
}

TEST_F(StartUpTest, StartUpHappensOnlyOnce) {
  BuildScene();
  StartScripts();
  // Start-up is tried again in two ways, by a direct call and by a second Main component. The two
  // frames give the late component time to act.
  facade().StartUp();
  engine::SceneObject::Create("late")->AddComponent<Main>();
  StepFrames(2);
  EXPECT_EQ(lua()->GetGlobal("okCount").number(), 1);
  EXPECT_EQ(engine::SceneObject::Find("GameManager")->GetComponents<GameManager>().size(), 1u);
}

TEST_F(StartUpTest, NamedCallsFollowTheConvention) {
  EXPECT_EQ(Util::CallMethod("Game", "OnInitOK"), std::nullopt);  // no Lua manager: nothing called
  BuildScene();
  StartScripts();
  log.Clear();
  // A missing function is nothing; one that returns nothing is no results.
  EXPECT_EQ(Util::CallMethod("Game", "NoSuchFunction"), std::nullopt);
  EXPECT_TRUE(log.ContainsSubstring("Game.NoSuchFunction"));
  lua()->DoString("function Game.Quiet() end function Game.Sum(a, b) return a + b, 'done' end");
  auto quiet = Util::CallMethod("Game", "Quiet");
  // An empty result list differs from no value, so the optional is checked before it is
  // dereferenced.
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(quiet->empty());
  std::vector<lua::Value> args;
  args.emplace_back(2);
  args.emplace_back(3);
  auto sum = Util::CallMethod("Game", "Sum", args);
  ASSERT_EQ(sum->size(), 2u);
  EXPECT_EQ((*sum)[0].number(), 5);
  EXPECT_EQ((*sum)[1].string(), "done");
}

TEST_F(StartUpTest, ScriptsSeeNamedCallResultsAsATableOrNil) {
  BuildScene();
  StartScripts();
  log.Clear();
  // Sum returns 5 and nil, so r[2] is nil. For Quiet, next(...) == nil holds for an empty table,
  // while next(nil) would raise an error, so this tells "no results" from "not called".
  EXPECT_TRUE(lua()->DoString(R"(
    function Game.Sum(a, b, c) return a + b, c end
    function Game.Quiet() end
    local r = Util.CallMethod("Game", "Sum", 2, 3, nil)
    assert(r[1] == 5 and r[2] == nil)
    assert(next(Util.CallMethod("Game", "Quiet")) == nil)
    assert(Util.CallMethod("Game", "NoSuchFunction") == nil)
  )",
                              "test"))
      << (log.texts().empty() ? "" : log.texts().back());
}

TEST_F(StartUpTest, ANamedCallThatCallsItselfEndsInOneLuaError) {
  BuildScene();
  StartScripts();
  log.Clear();
  // Each level goes from Lua into C++ and back into Lua, so the recursion ends at Lua's limit on
  // nested C calls.
  lua()->DoString(R"(
    levels = 0
    function Game.Again()
      levels = levels + 1
      local r = Util.CallMethod("Game", "Again")
      return r
    end
  )");
  EXPECT_EQ(Util::CallMethod("Game", "Again"), std::nullopt);
  size_t errors = 0;
  for (auto& e : log.entries()) errors += e.level == engine::LogLevel::Error;
  // More than a hundred levels unwind, yet the failure is logged once and not again at each level.
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(log.ContainsSubstring(": C stack overflow\nstack traceback:"));
  EXPECT_GT(lua()->GetGlobal("levels").number(), 100);
  EXPECT_TRUE(lua()->DoString("assert(Util.CallMethod('Game', 'Quiet') == nil)"));  // and the state carries on
}

TEST_F(StartUpTest, ShutDownClosesTheScriptsAndLogs) {
  BuildScene();
  StartScripts();
  player().Shutdown();
  EXPECT_TRUE(log.Contains("~GameManager was destroyed"));
}

TEST_F(StartUpTest, DeveloperSceneGetsTheMessageView) {
  engine::SceneObject::Create("GlobalGenerator");
  BuildScene();
  Step();
  // The view is looked up by its type name on the GlobalGenerator object, which has to exist
  // before the frame in which start-up runs.
  EXPECT_NE(engine::SceneObject::Find("GlobalGenerator")->GetComponent("DeveloperMessageView"), nullptr);
}
