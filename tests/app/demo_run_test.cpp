// The demo end to end, as `make demo` runs it: the development server with
// the demo's content, graphics, fixtures and greetings, and the shell on the
// demo package from an empty data folder, played by the demo's tour script;
// each step seen in the log. A second run on the same data folder, against
// a new server, takes what the first one downloaded from the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "engine/log.h"
#include "support/test_player.h"
#include "tools/devserver/dev_server.h"
#include "tools/devserver/dev_server_cli.h"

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
    auto command = devtools::ParseDevServerCommandLine(
        {"--settings", kSource + "/demo/package/settings.json", "--port", "0", "--content",
         kSource + "/demo/server/content", "--graphics", kSource + "/demo/server/graphics", "--fixtures",
         kSource + "/demo/server/fixtures.json", "--greetings", kSource + "/demo/server/greetings.json", "--certs",
         root.str() + "/certs"},
        &error);
    ASSERT_TRUE(command) << error;
    command->options.keepRequests = true;
    server = devtools::DevServer::Start(std::move(command->options), &error);
    ASSERT_TRUE(server) << error;
  }

  // One run of the demo with its tour on the test's data folder.
  int RunDemo(std::string* err, const std::string& update = "accept",
              const std::string& script = kSource + "/demo/automation/tour.lua") {
    std::ostringstream out, errors;
    const std::string url = server->url();
    const int code = app::Run(
        {"--package", kSource + "/demo/package", "--data", root.str() + "/data", "--fast", "--seconds", "150",
         "--update", update, "--script", script, "--server", url, "--channel", server->channelUrl(), "--ca",
         server->caFile()},
        {"", root.str(), false, false}, out, errors);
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
                                   "tour: done",
                                   "WebRequest.Unload",
                                   "~GameManager was destroyed",
                               });
    EXPECT_TRUE(log.Contains("Game: demo complete"));
    EXPECT_TRUE(log.Contains("Game: lobby channel says: Jackpot tournament starts in 5 minutes!"));
    EXPECT_TRUE(log.Contains(
        R"(Game: chat room message: {"from":"dealer","text":"Welcome to the demo room, good luck at the tables!"})"));
    EXPECT_TRUE(log.Contains("Game: the news popup came from the graphics server"));
    EXPECT_TRUE(
        log.Contains("Lobby: today's offers: Starter pack: 50000 coins for 0.99; High roller: 1000000 coins for 9.99"));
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

}  // namespace
