// The boot screens (loading panel, update prompt), the console that shows
// and answers them in a headless run, the script start and the shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "content_update_fixture.h"
#include "engine/assets/builtin_resources.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "framework/resource_manager.h"
#include "shell/boot/boot_console.h"
#include "shell/boot/names.h"
#include "shell/net/web_request/web_request_manager.h"

using namespace boottest;

namespace {

class BootScreensTest : public BootTest {
 protected:
  // The package is written before each test body, but nothing boots until the body calls Start.
  // Server content, preferences, screen size and consoles therefore have to be set up ahead of
  // that call.
  BootScreensTest() { WritePackage(); }
  // A data folder that is current, and a server list that differs from it.
  void PrepareUpdate() {
    // The data folder gets the packaged files, a files.txt that matches them and a stored version,
    // so New.lua is the one difference the served list shows. Call this before Start.
    for (auto& [name, content] : packaged) data.Write("appcradle/" + name, content);
    data.Write("appcradle/files.txt", ListOf(packaged));
    engine::Preferences::SetString("version", "1.0.0");
    // A copy, so that packaged goes on describing what is in the data folder. The skip test
    // compares files.txt with it afterwards.
    Files newer = packaged;
    newer["lua/64/New.lua"] = "-- new";
    ServeVersion(newer);
  }
  size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) const {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == text) return i;
    // The size stands for "not found". It is larger than any real index, so a caller has to check
    // for it before reading an order out of two results.
    return texts.size();
  }
};

// ---- loading panel ------------------------------------------------------------

TEST_F(BootScreensTest, LoadingPanelFillsTheViewRootAndShowsLoading) {
  ServePackaged();
  Start();
  engine::SceneObject* panel = loadingPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(log.Contains("--------------------Resources加载loading--------------------------------"));
  EXPECT_EQ(panel->layer, 0);
  auto* rt = panel->uiRect();
  ASSERT_NE(rt, nullptr);
  // Anchors from {0, 0} to {1, 1} with no size delta and no offset stretch the panel over its
  // parent, which is why its size must equal that of the ViewContent root below.
  EXPECT_EQ(rt->anchorMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->anchorMax(), (engine::Vector2{1, 1}));
  EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->rect().size(), engine::SceneObject::FindWithTag("ViewContent")->uiRect()->rect().size());
  EXPECT_EQ(panel->transform()->localScale(), engine::Vector3::one());
  shell::GameManager* gm = game();
  ASSERT_TRUE(gm->_slider && gm->_text);
  EXPECT_EQ(gm->_slider->value(), gm->_slider->maxValue());  // 5, held to the bar's range
  EXPECT_EQ(gm->_text->text(), "Loading...");
  // The cached slider must be the one inside this panel, not merely some slider with the right
  // value.
  EXPECT_EQ(gm->_slider->sceneObject(), panel->transform()->Find("Panel/Slider")->sceneObject());
}

struct ScreenCase {
  int width, height;
  float scale;
};

class BackgroundScaleTest : public BootScreensTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(BackgroundScaleTest, FollowsTheScreensAspect) {
  const ScreenCase c = GetParam();
  // Set before Start, because the background is scaled when the loading panel is put up.
  engine::Screen::SetResolution(c.width, c.height);
  ServePackaged();
  Start();
  ASSERT_NE(loadingPanel(), nullptr);
  engine::Vector3 s = loadingPanel()->transform()->Find("Panel/default")->localScale();
  EXPECT_NEAR(s.x, c.scale, 1e-3);
  EXPECT_NEAR(s.y, c.scale, 1e-3);
  EXPECT_EQ(s.z, 0);
}

// The expected scales agree with 2 minus width / height: 1920/1080 is 1.7778 and leaves 0.2222,
// 1024/768 is 1.3333 and leaves 0.6667, 1080/1920 is 0.5625 and leaves 1.4375. A wider screen thus
// gets a smaller scale.
INSTANTIATE_TEST_SUITE_P(Screens, BackgroundScaleTest,
                         ::testing::Values(ScreenCase{1920, 1080, 0.2222f}, ScreenCase{1024, 768, 0.6667f},
                                           ScreenCase{1080, 1920, 1.4375f}));

TEST_F(BootScreensTest, RemovingThePanelTwiceIsHarmless) {
  ServePackaged();
  Start();
  game()->RemoveLoadingPanel();
  // The removal is looked at only after a frame has gone by. The manager's slider reference must
  // then read as empty and not go on pointing at the destroyed control.
  Step();
  EXPECT_EQ(loadingPanel(), nullptr);
  EXPECT_FALSE(game()->_slider);
  // Cleared so that the loop below judges only what the second removal logs.
  log.Clear();
  game()->RemoveLoadingPanel();
  Step();
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

// ---- update prompt --------------------------------------------------------------

TEST_F(BootScreensTest, PromptSitsOnThePopRootAndAnswersOnce) {
  PrepareUpdate();
  Start();
  // The prompt depends on the comparison with the server's list, so it takes some frames to
  // appear, unlike the loading panel, which is there right after Start.
  ASSERT_TRUE(RunUntil([&] { return prompt() != nullptr; }));
  engine::SceneObject* p = prompt();
  EXPECT_EQ(p->transform()->parent()->sceneObject(), engine::SceneObject::FindWithTag("PopContent"));
  EXPECT_EQ(p->layer, 0);
  EXPECT_EQ(p->uiRect()->anchorMax(), (engine::Vector2{1, 1}));
  EXPECT_NE(loadingPanel(), nullptr);
  // A second click before the prompt is gone starts nothing more.
  Press(kConfirm);
  // No frame is stepped between the three presses, so the prompt still exists for the later ones.
  // The first press decides: the skip at the end must not cancel the update, nor the second
  // confirm start another.
  Press(kConfirm);
  Press(kSkip);
  ASSERT_TRUE(RunUntilStarted());
  Step();
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(loadingPanel(), nullptr);
  // One completion message and, below, one "OnInitOK" show that the repeated presses did not run
  // the update or the script start twice.
  EXPECT_EQ(log.Count("更新完成！！"), 1u);
  EXPECT_EQ(ReadData("lua/64/New.lua"), "-- new");
  const auto order = scriptOrder();
  EXPECT_EQ(order.back(), "OnInitOK");
  EXPECT_EQ(std::count(order.begin(), order.end(), "OnInitOK"), 1);
}

// A console that answers the prompt as told and records what it was shown.
class FakeConsole : public shell::BootConsole {
 public:
  explicit FakeConsole(std::optional<bool> answer) : answer_(answer) {}
  void ShowProgress(float fraction, const std::string& caption) override {
    // Stored as a rounded whole percentage, so two thirds is noted as 67 and not cut to 66. Tests
    // can then compare plain strings instead of floats.
    shown.push_back(caption + " " + std::to_string(static_cast<int>(std::lround(fraction * 100))));
  }
  void EndProgress() override { ++ends; }
  std::optional<bool> AnswerUpdatePrompt() override {
    ++asked;
    return answer_;
  }
  std::vector<std::string> shown;
  int ends = 0;
  int asked = 0;

 private:
  // True confirms, false skips, and nullopt leaves the prompt open for its buttons.
  std::optional<bool> answer_;
};

TEST_F(BootScreensTest, ConsoleConfirmPressesTheConfirmButton) {
  auto console = std::make_shared<FakeConsole>(true);
  // Installed before Start so that the boot finds it. The test keeps its own shared pointer to
  // read the counters afterwards.
  shell::BootConsole::Install(console);
  PrepareUpdate();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // The boot goes on for many frames after the prompt appears, yet the console may be asked just
  // once.
  EXPECT_EQ(console->asked, 1);
  EXPECT_EQ(ReadData("lua/64/New.lua"), "-- new");
  EXPECT_TRUE(log.Contains("更新完成！！"));
}

TEST_F(BootScreensTest, ConsoleSkipPressesTheSkipButton) {
  auto console = std::make_shared<FakeConsole>(false);
  shell::BootConsole::Install(console);
  PrepareUpdate();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // Skipping still lets the scripts start, but on the old content: the new file is not fetched and
  // files.txt keeps the packaged list.
  EXPECT_FALSE(DataExists("lua/64/New.lua"));
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
}

TEST_F(BootScreensTest, ConsoleWithoutAnAnswerLeavesThePromptToItsButtons) {
  auto console = std::make_shared<FakeConsole>(std::nullopt);
  shell::BootConsole::Install(console);
  PrepareUpdate();
  Start();
  // Waits for the question itself, then steps further frames. With no answer the prompt must stay
  // up and the boot must not move on by itself.
  ASSERT_TRUE(RunUntil([&] { return console->asked == 1; }));
  StepFrames(10);
  EXPECT_NE(prompt(), nullptr);
  EXPECT_FALSE(shell::GameManager::initialize);
}

TEST_F(BootScreensTest, ConsoleFollowsTheLoadingPanel) {
  auto console = std::make_shared<FakeConsole>(true);
  shell::BootConsole::Install(console);
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // Once per frame in which the panel changed.
  EXPECT_EQ(console->shown,
            (std::vector<std::string>{"Loading... 100", "Extracting... 33", "Extracting... 67", "Extracting... 100"}));
  EXPECT_EQ(console->ends, 1);
}

// ---- script start and shut-down -----------------------------------------------------

TEST_F(BootScreensTest, ScriptsStartInOrderAfterTheWebManagersInit) {
  ServePackaged();
  Start();
  auto* web = framework::Facade::Instance().GetManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
  ASSERT_NE(web, nullptr);
  // A marker value. Finding 0 later proves that OnInit reset it, which a field that had been 0 all
  // along could not show.
  web->serverTimeDelta = 42;
  ASSERT_TRUE(RunUntilStarted());
  EXPECT_EQ(web->serverTimeDelta, 0);  // OnInit ran
  auto order = scriptOrder();
  // "Start" is the web manager's call into the scripts from OnInit.
  std::erase(order, std::string("Start"));
  EXPECT_EQ(order, (std::vector<std::string>{"Main", "Game", "WebRequest", "OnInitOK"}));
  const auto full = scriptOrder();
  // The "Start" call is taken out of the exact comparison above and may be missing altogether. If
  // it is there, it has to come before "OnInitOK".
  if (std::find(full.begin(), full.end(), "Start") != full.end()) {
    EXPECT_LT(IndexOf(full, "Start"), IndexOf(full, "OnInitOK"));
  }
  EXPECT_TRUE(shell::GameManager::initialize);
  // No "StreamingAssets" in the data folder: no manifest, and the scripts still run.
  auto* res = framework::Facade::Instance().GetManager<framework::ResourceManager>(shell::ManagerName::Resource);
  EXPECT_EQ(res->dataFolder(), DataPath());
  EXPECT_EQ(res->manifest(), nullptr);
}

TEST_F(BootScreensTest, CreationSetsSleepAndFrameRate) {
  // This and the frame rate below are set to values other than the expected ones, so the checks
  // cannot pass on settings that were there before Start.
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Application::SetTargetFrameRate(30);
  ServePackaged();
  Start();
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

TEST_F(BootScreensTest, ShutDownUnloadsTheWebManagerThenClosesTheScripts) {
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // Drops the boot's own messages, so the positions compared below come from the shut-down alone.
  log.Clear();
  player().Shutdown();
  const auto texts = log.texts();
  const size_t destroyed = IndexOf(texts, "~GameManager was destroyed");
  // IndexOf gives the size for a missing text, so both positions are checked against it before
  // their order means anything.
  ASSERT_LT(destroyed, texts.size());
  // "WebRequest.Unload" comes from the web manager's Unload, before the Lua state closes.
  const size_t unload = IndexOf(texts, "WebRequest.Unload ran");
  // The scripts can log this line only while their Lua state is still open, so it must come ahead
  // of the line that GameManager was destroyed.
  ASSERT_LT(unload, texts.size()) << "the scripts never saw WebRequest.Unload";
  EXPECT_LT(unload, destroyed);
}

TEST_F(BootScreensTest, ScriptsReachTheBootScreens) {
  ServePackaged();
  Start();
  ASSERT_TRUE(RunUntilStarted());
  // Gives the boot's own loading panel a frame to go away, so that the panel found below is the
  // one the script creates.
  Step();
  auto* lua = framework::Facade::Instance().GetManager<framework::LuaManager>(shell::ManagerName::Lua);
  // A failing Lua assert raises an error, which is expected to make DoString return false. The
  // ASSERT here therefore covers the checks inside the script as well.
  ASSERT_TRUE(lua->state()->DoString(R"(
    assert(GameManager.initialize == true)
    local gm = SceneObject.Find("GameManager"):GetComponent("GameManager")
    gm:CreateLoadingPanelFromResource()
    gm:CreateUpdatePop()
  )"));
  EXPECT_NE(loadingPanel(), nullptr);
  EXPECT_NE(prompt(), nullptr);
  ASSERT_TRUE(
      lua->state()->DoString(R"(SceneObject.Find("GameManager"):GetComponent("GameManager"):RemoveLoadingPanel())"));
  Step();
  EXPECT_EQ(loadingPanel(), nullptr);
}

// ---- the demo package's screens -------------------------------------------------------

TEST_F(BootScreensTest, BuiltInScreensHaveThePartsTheCodeUses) {
  // The screens are loaded straight from the built-in resources, without a boot. A renamed child
  // or a missing control then fails here by its path, not somewhere in the middle of a start.
  auto loading = engine::BuiltinResources::Load<engine::SceneObject>("VHResourcesLoading");
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(loading->transform()->Find("Panel/default"), nullptr);
  EXPECT_NE(loading->transform()->Find("Panel/Slider")->sceneObject()->GetComponent<engine::Slider>(), nullptr);
  EXPECT_NE(loading->transform()->Find("Panel/Text")->sceneObject()->GetComponent<engine::Text>(), nullptr);
  auto ask = engine::BuiltinResources::Load<engine::SceneObject>("VHUpdateAskPopup");
  ASSERT_NE(ask, nullptr);
  // These are the same paths that Press is given in the prompt test, so this check also guards the
  // tests' way of answering.
  for (const char* path : {kConfirm, kSkip}) {
    engine::Transform* t = ask->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    EXPECT_NE(t->sceneObject()->GetComponent<engine::Button>(), nullptr) << path;
  }
}

// ---- the terminal console -----------------------------------------------------------

TEST(TerminalBootConsoleTest, BarShowsTheFractionAndCaption) {
  using shell::TerminalBootConsole;
  // The bar has 20 cells, so 0.5 fills 10 of them, and the percentage is padded to three places to
  // keep the caption from moving. Values above 1 are held to 100%, and a fraction that is not a
  // number counts as 0. An empty caption leaves no space at the end.
  EXPECT_EQ(TerminalBootConsole::Bar(0, "Loading..."), "[--------------------]   0% Loading...");
  EXPECT_EQ(TerminalBootConsole::Bar(0.5f, "Extracting..."), "[##########----------]  50% Extracting...");
  EXPECT_EQ(TerminalBootConsole::Bar(1, "Updating..."), "[####################] 100% Updating...");
  EXPECT_EQ(TerminalBootConsole::Bar(7, ""), "[####################] 100%");
  EXPECT_EQ(TerminalBootConsole::Bar(std::nanf(""), "x"), "[--------------------]   0% x");
}

TEST(TerminalBootConsoleTest, TerminalRedrawsOneLineOnlyWhenItChanges) {
  std::ostringstream lines;
  std::istringstream in;
  std::vector<std::string> status;
  shell::TerminalBootConsole console(shell::UpdatePromptPolicy::Accept, true, lines, in,
                                     [&](std::string_view s) { status.emplace_back(s); });
  // In terminal mode the text goes to the status callback: 0.1 fills 2 of the 20 cells and 0.2
  // fills 4. EndProgress then sends an empty string to clear the line, and the ordinary output
  // stays untouched.
  console.ShowProgress(0.1f, "Extracting...");
  console.ShowProgress(0.101f, "Extracting...");  // same percent: nothing new to draw
  console.ShowProgress(0.2f, "Extracting...");
  console.EndProgress();
  EXPECT_EQ(status, (std::vector<std::string>{"[##------------------]  10% Extracting...",
                                              "[####----------------]  20% Extracting...", ""}));
  EXPECT_EQ(lines.str(), "");
}

TEST(TerminalBootConsoleTest, PlainLinesPerCaptionAndTenth) {
  std::ostringstream lines;
  std::istringstream in;
  // With the terminal flag off, the status callback must not be called, so calling it is itself
  // the failure.
  shell::TerminalBootConsole console(shell::UpdatePromptPolicy::Accept, false, lines, in,
                                     [](std::string_view) { ADD_FAILURE() << "no status line off a terminal"; });
  console.ShowProgress(1, "Loading...");
  // Forty steps of 2.5% must give just eleven lines: the first one, because the caption is new
  // (2%), and then one on reaching each further tenth, such as 10% at i = 4. A change of caption
  // prints at once, which is why "Updating... 0%" follows.
  for (int i = 1; i <= 40; ++i) console.ShowProgress(i / 40.f, "Extracting...");
  console.ShowProgress(0, "Updating...");
  EXPECT_EQ(lines.str(),
            "Loading... 100%\nExtracting... 2%\nExtracting... 10%\nExtracting... 20%\nExtracting... 30%\n"
            "Extracting... 40%\nExtracting... 50%\nExtracting... 60%\nExtracting... 70%\nExtracting... 80%\n"
            "Extracting... 90%\nExtracting... 100%\nUpdating... 0%\n");
}

// One row of the policy table. The questions field says how often the prompt text must be printed,
// which shows whether unusable input is asked about again.
struct AskCase {
  shell::UpdatePromptPolicy policy;
  const char* input;
  std::optional<bool> answer;
  int questions;
};

class AskTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskTest, AnswersAsThePolicySays) {
  const AskCase c = GetParam();
  std::ostringstream lines;
  std::istringstream in(c.input);
  shell::TerminalBootConsole console(c.policy, false, lines, in, [](std::string_view) {});
  EXPECT_EQ(console.AnswerUpdatePrompt(), c.answer);
  size_t questions = 0;
  // Counts the prompts in the output. Stepping on by one after a hit keeps find from returning the
  // same place again, and npos ends the loop.
  for (size_t at = 0; (at = lines.str().find("[y/n]", at)) != std::string::npos; ++at) ++questions;
  EXPECT_EQ(questions, static_cast<size_t>(c.questions)) << lines.str();
}

INSTANTIATE_TEST_SUITE_P(Policies, AskTest,
                         ::testing::Values(AskCase{shell::UpdatePromptPolicy::Buttons, "", std::nullopt, 0},
                                           AskCase{shell::UpdatePromptPolicy::Accept, "", true, 0},
                                           AskCase{shell::UpdatePromptPolicy::Skip, "", false, 0},
                                           AskCase{shell::UpdatePromptPolicy::Ask, "y\n", true, 1},
                                           AskCase{shell::UpdatePromptPolicy::Ask, " YES \n", true, 1},
                                           AskCase{shell::UpdatePromptPolicy::Ask, "maybe\n\nn\n", false, 3},
                                           AskCase{shell::UpdatePromptPolicy::Ask, "", false,
                                                   1}));  // end of input: skip

}  // namespace
