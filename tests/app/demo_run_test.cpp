// The demo end to end, as `make demo` runs it: the development server with
// the demo's content, graphics, fixtures and greetings, and the shell on the
// demo package from an empty data folder, played by the demo's tour script;
// each step seen in the log. A second run on the same data folder, against
// a new server, takes what the first one downloaded from the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "engine/log.h"
#include "shell/i18n/localization_system.h"
#include "support/test_player.h"
#include "demo_server.h"
#include "tools/devserver/dev_server.h"
#include "tools/devserver/game_actions.h"

namespace {

const std::string kSource = APPCRADLE_SOURCE_DIR;

size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// Each text in `steps` is logged, in that order.
void ExpectInOrder(const std::vector<std::string>& texts, const std::vector<std::string>& steps) {
  size_t last = 0;
  for (const auto& step : steps) {
    const size_t at = IndexOf(texts, step);
    ASSERT_LT(at, texts.size()) << "missing: " << step;
    EXPECT_GE(at, last) << "out of order: " << step;
    last = at;
  }
}

class DemoRunTest : public ::testing::Test {
 protected:
  DemoRunTest() { StartServer(); }
  ~DemoRunTest() override {
    if (server) server->Stop();
  }

  // The server greets a channel and a chat room once: each run gets a new one.
  void StartServer() {
    if (server) server->Stop();
    server.reset();
    std::string error;
    server = testsupport::StartDemoServer(kSource, root.str() + "/certs", true, &error);
    ASSERT_TRUE(server) << error;
  }

  // One run of the demo on the test's data folder (or the one given), with
  // its tour (or `script`) and any `extra` arguments.
  int RunDemo(std::string* err, const std::string& update = "accept",
              const std::string& script = kSource + "/demo/automation/tour.lua", const std::string& data = "",
              std::vector<std::string> extra = {}) {
    std::ostringstream out, errors;
    const std::string url = server->url();
    std::vector<std::string> args = {"--package",
                                     kSource + "/demo/package",
                                     "--data",
                                     data.empty() ? root.str() + "/data" : data,
                                     "--fast",
                                     "--seconds",
                                     "150",
                                     "--update",
                                     update,
                                     "--script",
                                     script,
                                     "--server",
                                     url,
                                     "--channel",
                                     server->channelUrl(),
                                     "--ca",
                                     server->caFile()};
    args.insert(args.end(), extra.begin(), extra.end());
    const int code = app::Run(args, {"", root.str(), false, false}, out, errors);
    *err = errors.str();
    return code;
  }

  // Requests for the graphics server's files, by path.
  std::vector<std::string> GraphicsRequests() const {
    std::vector<std::string> paths;
    for (const auto& r : server->requests())
      if (r.path.rfind("/graphics/", 0) == 0 && r.path.find("/unityasset/") == std::string::npos)
        paths.push_back(r.path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // The tour's spin: the server's first "spin" answer under its seed names
  // the symbols, and each reel came to rest with that symbol on the line.
  void ExpectSlotsStoppedOnTheServersSymbols(const std::vector<std::string>& texts) const {
    devtools::GameActions games(devtools::DevServerOptions{}.seed);
    const auto answer = games.Answer("spin", {{"reels", "3"}, {"symbols", "5"}});
    ASSERT_TRUE(answer);
    const std::string list = answer->body.substr(answer->body.find('[') + 1);
    std::string chosen;
    for (char c : list.substr(0, list.find(']'))) chosen += c == ',' ? std::string(", ") : std::string(1, c);
    ExpectInOrder(texts, {"tour: the slot machine is open", "tour: the server chose symbols " + chosen,
                          "tour: the reels stopped on symbols " + chosen, "tour: the slot machine is closed"});
    for (int reel = 1; reel <= 3; ++reel) {
      const std::string lead = "tour: reel " + std::to_string(reel) + ": onRollStart 1, onElementChange ";
      auto line = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(lead, 0) == 0; });
      ASSERT_NE(line, texts.end()) << lead;
      EXPECT_NE(line->find(", onRollFinish 1; on the line: symbol "), std::string::npos) << *line;
    }
    size_t spins = 0;
    for (const auto& r : server->requests())
      if (r.action == "spin") {
        ++spins;
        EXPECT_EQ(r.signature, "ok");
      }
    EXPECT_EQ(spins, 1u);
  }

  // The prize games show what the server chose for the demo's seed: the
  // wheel rests where Init puts the same segment and position (the two
  // angles printed alike), the counter shows the score, eight digits wide.
  void ExpectPrizeGamesShowTheServersAnswers(const std::vector<std::string>& texts) const {
    devtools::GameActions games(devtools::DevServerOptions{}.seed);
    const auto wheel = games.Answer("wheel", {}), strike = games.Answer("strike", {});
    ASSERT_TRUE(wheel && strike);
    auto number = [](const std::string& body, const std::string& key) {
      return std::stoi(body.substr(body.find("\"" + key + "\":") + key.size() + 3));
    };
    const int segment = number(wheel->body, "segment"), position = number(wheel->body, "position");
    const int score = number(strike->body, "score");
    const std::string rests = "tour: the wheel rests on segment " + std::to_string(segment) + ", position " +
                              std::to_string(position) + " (";
    auto line = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(rests, 0) == 0; });
    ASSERT_NE(line, texts.end()) << rests;
    const std::string angles = line->substr(rests.size());  // "A degrees, as Init gives A)"
    const std::string angle = angles.substr(0, angles.find(' '));
    EXPECT_EQ(angles, angle + " degrees, as Init gives " + angle + ")");
    char shown[16];
    std::snprintf(shown, sizeof shown, "%08d", score);
    const std::string strikeLine =
        std::string("tour: the high striker shows ") + shown + " for " + std::to_string(score) + " points, ";
    EXPECT_NE(std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(strikeLine, 0) == 0; }),
              texts.end())
        << strikeLine;
  }

  testsupport::TempDir root;
  std::unique_ptr<devtools::DevServer> server;
};

TEST_F(DemoRunTest, TheTourPlaysTheScreensAndTheSecondRunTakesTheDownloadsFromTheCache) {
  ASSERT_TRUE(server);
  std::string err;
  {
    engine::LogCapture log;
    EXPECT_EQ(RunDemo(&err), 0) << err;
    ExpectInOrder(log.texts(), {
                                   "开始释放本地文件",
                                   "完成释放本地文件",
                                   "Game.OnInitOK: start-up complete, running the server's content 1.0.0",
                                   "Game: the server says: Welcome back to the demo casino!",
                                   "tour: the controls panel is open",
                                   "tour: the panel's table received:",
                                   "tour:   1. Start",
                                   "tour:   2. click on Play",
                                   "tour:   3. long press on Play",
                                   "tour:   4. click on Play",  // the release after a long press still clicks
                                   "tour:   5. Sound is off",
                                   "tour:   6. volume set to 9",
                                   "tour:   7. name entered: Ada Lovelace",  // the "!" is refused as typed
                                   "tour: the panel's title reads \"Table controls\"",
                                   "tour: the panel's title reads \"Commandes de la table\"",
                                   "tour: the picker switched the texts to ja",
                                   "tour: the Gifts tab's badge reads 3",
                                   "tour: two fingers zoomed the picture to 1.80x",
                                   "tour: the gift popup reads \"- 5,000 coins / - a lucky charm / - a free spin\"",
                                   "tour: the lobby's scripts received:",
                                   "tour:   1. the News tab is open",
                                   "tour:   2. the gallery shows offer 2 of 4",  // a short flick turns the page
                                   "tour:   3. the gallery shows offer 3 of 4",
                                   "tour:   4. the gallery shows offer 2 of 4",
                                   "tour:   5. the strip snapped to table 2",
                                   "tour:   6. the strip was pulled past its first table",
                                   "tour:   7. the Gifts tab is open",
                                   "tour:   8. the gift crate was double-clicked",
                                   "tour:   9. the Gold crate holds 3 gifts: 5,000 coins, a lucky charm, a free spin",
                                   "tour:   10. the gift popup was closed",
                                   "tour:   11. the Tables tab is open",
                                   "tour: the dragon idles in the top bar",
                                   "Boss: shootCallBack, the dragon hits",
                                   "Boss: outCallBack, the attack is over",
                                   "tour: the dragon attacked: 1 hit, then its attack was over",
                                   "tour: done",
                                   "WebRequest.Unload",
                                   "~GameManager was destroyed",
                               });
    EXPECT_TRUE(log.Contains("Game: demo complete"));
    EXPECT_TRUE(log.Contains("Game: lobby channel says: Jackpot tournament starts in 5 minutes!"));
    EXPECT_TRUE(log.Contains(
        R"(Game: chat room message: {"from":"dealer","text":"Welcome to the demo room, good luck at the tables!"})"));
    EXPECT_TRUE(log.Contains("Game: the news popup came from the graphics server"));
    EXPECT_TRUE(log.Contains("Boss: the dragon shows in the top bar"));
    ExpectPrizeGamesShowTheServersAnswers(log.texts());
    EXPECT_EQ(log.Count("spin end"), 1u);
    EXPECT_TRUE(
        log.Contains("Lobby: today's offers: Starter pack: 50000 coins for 0.99; High roller: 1000000 coins for 9.99"));
    EXPECT_TRUE(log.Contains("SoundManager: play background lobby"));
    EXPECT_TRUE(log.Contains("SoundManager: play sound coin"));
    EXPECT_FALSE(log.ContainsSubstring("SoundManager: no sound")) << "a sound of the demo is missing";
    ExpectSlotsStoppedOnTheServersSymbols(log.texts());
  }
  EXPECT_EQ(GraphicsRequests(), (std::vector<std::string>{"/graphics/data/offers.json", "/graphics/images/coin.png",
                                                          "/graphics/newspopup.unity3d"}));

  StartServer();
  ASSERT_TRUE(server);
  engine::LogCapture log;
  EXPECT_EQ(RunDemo(&err), 0) << err;
  EXPECT_TRUE(log.Contains("Game: the news popup came from the graphics server"));
  EXPECT_TRUE(log.Contains("tour: done"));
  EXPECT_EQ(GraphicsRequests(), std::vector<std::string>{}) << "the second run fetched again what the cache holds";
}

// On a Japanese device the demo starts in Japanese, and the tour's clicks
// on the language picker show every text in all five languages: none of
// them may hold a character that no installed font draws (the text engine
// logs each such character once and draws it as the missing-glyph box).
TEST_F(DemoRunTest, OnAJapaneseDeviceEveryLanguageOfThePickerDrawsWithoutMissingGlyphs) {
  ASSERT_TRUE(server);
  // The localization service reads the device's language once per process:
  // this run gets its own, and the runs after it get theirs.
  shell::LocalizationSystem::ResetForTests();
  engine::LogCapture log;
  std::string err;
  const int code = RunDemo(&err, "accept", kSource + "/demo/automation/tour.lua", "",
                           {"--set", "device.system_language=Japanese"});
  shell::LocalizationSystem::ResetForTests();
  EXPECT_EQ(code, 0) << err;
  ExpectInOrder(log.texts(), {"Current Language Selected:ja",
                              "tour: the panel's title reads \"テーブルの操作\"",
                              "tour: the picker switched the texts to en",
                              "tour: the picker switched the texts to fr",
                              "tour: the picker switched the texts to ja",
                              "tour: the picker switched the texts to ko",
                              "tour: the picker switched the texts to zh-Hans",
                              "tour: done"});
  for (const auto& text : log.texts())
    EXPECT_EQ(text.find("missing-glyph box"), std::string::npos) << text;
}

// A closed screen is left out of later language switches: after the news
// popup's OK, a click on the picker still switches every other text.
TEST_F(DemoRunTest, TheLanguagePickerStillSwitchesAfterThePopupClosed) {
  ASSERT_TRUE(server);
  const std::string bot = root.Write("closed.lua", R"(
local card = "Canvas/ViewContent/DemoPanel/Card/"
local function popup() return Automation.FindByText("Tonight: double coins at the slots!") end
Automation.WaitUntil(function() return Automation.Find(card .. "Languages/ko") ~= nil and popup() ~= nil end, 30)
Automation.Click(popup().transform.parent:Find("Ok").sceneObject)
Automation.WaitUntil(function() return popup() == nil end, 5)
Automation.Click(card .. "Languages/ko")
local title = Automation.Find(card .. "Title"):GetComponent("LocalizationRichText")
assert(title.text == "테이블 조작", "the panel's title reads " .. title.text)
assert(Automation.FindByText("플레이") ~= nil, "the Play button did not switch")
print("closed: switched after the popup closed")
)");
  engine::LogCapture log;
  std::string err;
  EXPECT_EQ(RunDemo(&err, "accept", bot, "", {"--fail-on-script-error"}), 0) << err;
  EXPECT_TRUE(log.Contains("closed: switched after the popup closed"));
}

// At its maximum the Volume handle sits over the track's far end: a press on
// the handle's centre still grabs it, so a drag to the left lowers the volume.
TEST_F(DemoRunTest, TheVolumeHandleAtItsMaximumCanBeGrabbedAtItsCentre) {
  ASSERT_TRUE(server);
  const std::string bot = root.Write("volume.lua", R"(
local card = "Canvas/ViewContent/DemoPanel/Card/"
Automation.WaitUntil(function() return Automation.Find(card .. "Volume") ~= nil end, 30)
local slider = Automation.Find(card .. "Volume"):GetComponent("Slider")
local track = Automation.ScreenPoint(card .. "Volume")
Automation.Drag(Automation.ScreenPoint(card .. "Volume/Handle Area/Handle"), {x = track.x + 1000, y = track.y}, 0.3)
assert(slider.value == slider.maxValue, "the drag did not reach the maximum: " .. slider.value)
local handle = Automation.ScreenPoint(card .. "Volume/Handle Area/Handle")
Automation.Drag(handle, {x = handle.x - 150, y = handle.y}, 0.3)
assert(slider.value < slider.maxValue, "the handle at the maximum was not grabbed")
print("volume: grabbed at the maximum")
)");
  engine::LogCapture log;
  std::string err;
  EXPECT_EQ(RunDemo(&err, "accept", bot), 0) << err;
  EXPECT_TRUE(log.Contains("volume: grabbed at the maximum"));
}

// A player who declines the update still gets a game: the packaged scripts
// open the packaged lobby, which says it is offline, and the run goes on.
TEST_F(DemoRunTest, DecliningTheUpdateOpensThePackagedLobbyOffline) {
  ASSERT_TRUE(server);
  const std::string bot = root.Write("offline.lua", R"(
Automation.WaitUntil(function() return Automation.FindByText("No offers while offline") ~= nil end, 20)
Automation.WaitSeconds(1)  -- a failed request does not end the run
assert(Automation.FindByText("Offline") ~= nil, "the top bar does not say it is offline")
print("offline: the lobby is open")
)");
  engine::LogCapture log;
  std::string err;
  EXPECT_EQ(RunDemo(&err, "skip", bot), 0) << err;
  ExpectInOrder(log.texts(), {"Game.OnInitOK: start-up complete, running the packaged content (offline)",
                              "Game: the lobby is open, offline", "offline: the lobby is open"});
  EXPECT_FALSE(log.Contains("Game: the server says: Welcome back to the demo casino!"));
}

// The lines the demo's scripts print, each led by its script's name, with
// the server's address (a new port each run) taken out.
std::vector<std::string> ScriptLines(const std::vector<std::string>& texts, const std::string& serverUrl) {
  static const char* const kLeads[] = {"Main:", "Game", "Lobby:", "DemoPanel ", "WebRequest.", "tour:"};
  std::vector<std::string> lines;
  for (std::string text : texts) {
    if (std::none_of(std::begin(kLeads), std::end(kLeads), [&](const char* lead) { return text.rfind(lead, 0) == 0; }))
      continue;
    for (size_t at; (at = text.find(serverUrl)) != std::string::npos;) text.replace(at, serverUrl.size(), "SERVER");
    lines.push_back(text);
  }
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two fresh runs of the tour draw the same picture, byte for byte, and the
// scripts print the same lines. Answers from the network come in the frame
// after the one they arrived in; a server slower than a frame's wait can
// move them, so their lines are compared as a set, the tour's in order. The
// answer to "logged_into_game_kit" is left out: nothing waits for it, so a
// run on a loaded machine may end before it comes.
TEST_F(DemoRunTest, TwoFreshRunsDrawTheSamePictureAndPrintTheSameLines) {
  ASSERT_TRUE(server);
  std::vector<std::string> pictures, tours;
  std::vector<std::vector<std::string>> printed;
  for (int run = 0; run < 2; ++run) {
    if (run > 0) StartServer();
    ASSERT_TRUE(server);
    const std::string picture = root.str() + "/picture" + std::to_string(run) + ".png";
    std::string err;
    engine::LogCapture log;
    ASSERT_EQ(RunDemo(&err, "accept", kSource + "/demo/automation/tour.lua",
                      root.str() + "/fresh" + std::to_string(run), {"--snapshot", picture, "--seed", "7"}),
              0)
        << err;
    pictures.push_back(ReadFile(picture));
    printed.push_back(ScriptLines(log.texts(), server->url()));
    std::erase_if(printed.back(), [](const std::string& line) {
      return line.rfind("WebRequest.OnWebResponse: logged_into_game_kit", 0) == 0;
    });
    std::string tour;
    for (const auto& line : printed.back())
      if (line.rfind("tour:", 0) == 0 || line.rfind("DemoPanel ", 0) == 0) tour += line + "\n";
    tours.push_back(tour);
    std::sort(printed.back().begin(), printed.back().end());
  }
  ASSERT_FALSE(pictures[0].empty());
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the two runs ended on different pictures";
  EXPECT_EQ(tours[0], tours[1]);
  EXPECT_EQ(printed[0], printed[1]);
  EXPECT_NE(tours[0].find("tour: done"), std::string::npos);
}

}  // namespace
