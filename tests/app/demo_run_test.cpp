// The demo end to end, as `make demo` runs it: the development server with
// the demo's content, fixtures and greetings, and the shell on the demo
// package from an empty data folder, each step seen in the log.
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

TEST(DemoRunTest, TheDemoStartsLogsInJoinsChannelAndChatAndShutsDownInOrder) {
  testsupport::TempDir root;
  std::string error;
  auto command = devtools::ParseDevServerCommandLine(
      {"--settings", kSource + "/demo/package/settings.json", "--port", "0", "--content",
       kSource + "/demo/server/content", "--fixtures", kSource + "/demo/server/fixtures.json", "--greetings",
       kSource + "/demo/server/greetings.json", "--certs", root.str() + "/certs"},
      &error);
  ASSERT_TRUE(command) << error;
  auto server = devtools::DevServer::Start(std::move(command->options), &error);
  ASSERT_TRUE(server) << error;

  engine::LogCapture log;
  std::ostringstream out, err;
  const std::string url = server->url();
  const int code = app::Run({"--package", kSource + "/demo/package", "--data", root.str() + "/data", "--fast",
                             "--seconds", "60", "--update", "accept", "--set", "servers.prod_url=" + url + "/vesperhold",
                             "--set", "servers.dev_server_url=" + url, "--set", "servers.content_url=" + url, "--set",
                             "tls.ca_file=" + server->caFile(), "--set", "channel.address=" + server->channelUrl(),
                             "--set", "pubnub.origin=" + url.substr(std::string("https://").size())},
                            {"", root.str(), false, false}, out, err);
  server->Stop();
  EXPECT_EQ(code, 0) << err.str();

  const auto texts = log.texts();
  const std::vector<std::string> steps = {
      "开始释放本地文件",
      "完成释放本地文件",
      "Game.OnInitOK: start-up complete, running the server's content 1.0.0",
      "Game: the server says: Welcome back to the demo casino!",
      "Game: demo complete",
      "WebRequest.Unload",
      "~GameManager was destroyed",
  };
  size_t last = 0;
  for (const auto& step : steps) {
    const size_t at = IndexOf(texts, step);
    ASSERT_LT(at, texts.size()) << "missing: " << step;
    EXPECT_GE(at, last) << "out of order: " << step;
    last = at;
  }
  EXPECT_TRUE(log.Contains("Game: lobby channel says: Jackpot tournament starts in 5 minutes!"));
  EXPECT_TRUE(log.Contains(
      R"(Game: chat room message: {"from":"dealer","text":"Welcome to the demo room, good luck at the tables!"})"));
}

}  // namespace
