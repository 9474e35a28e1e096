// The example game of docs/writing-a-game.md (examples/hello), run as the
// guide runs it: offline with its bot, then against the development server
// with newer content, which reaches the device through the update.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "engine/log.h"
#include "shell/common/util.h"
#include "support/test_player.h"
#include "tools/devserver/dev_server.h"
#include "tools/devserver/dev_server_cli.h"

namespace {

const std::string kSource = APPCRADLE_SOURCE_DIR;
const std::string kExample = kSource + "/examples/hello";

class ExampleGameTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> extra, std::string* err) {
    std::vector<std::string> args = {"--package", kExample, "--data",   root.str() + "/data", "--fast",
                                     "--seconds", "60",     "--script", kExample + "/bot.lua"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, errors;
    const int code = app::Run(args, {"", root.str(), false, false}, out, errors);
    *err = errors.str();
    return code;
  }

  testsupport::TempDir root;
};

TEST_F(ExampleGameTest, TheBotTapsThreeTimesOffline) {
  engine::LogCapture log;
  std::string err;
  EXPECT_EQ(Run({}, &err), 0) << err;
  EXPECT_TRUE(log.Contains("Hello: start-up complete"));
  EXPECT_TRUE(log.Contains("Hello: 3 taps"));
  EXPECT_TRUE(log.Contains("bot: the count reads 3 taps"));
  for (const auto& entry : log.entries()) EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
}

// The server's copy of Game.lua names itself in the title; the bot still
// finds the button, so only the update can have changed the title.
TEST_F(ExampleGameTest, NewerContentFromTheServerReplacesThePackagedScript) {
  const std::string game = R"(Game = { taps = 0 }
function Game.OnInitOK()
  print("Hello: start-up complete, content from the server")
  local screen = SceneObject.Find("Canvas/ViewContent").transform:Find("Hello").sceneObject
  screen:SetActive(true)
  screen.transform:Find("Title"):GetComponent("Text").text = "Hello again"
  local count = screen.transform:Find("Count"):GetComponent("Text")
  screen.transform:Find("Tap"):GetComponent("Button").onClick:AddListener(function()
    Game.taps = Game.taps + 1
    count.text = Game.taps == 1 and "1 tap" or (Game.taps .. " taps")
  end)
end
)";
  root.Write("content/1.0.0/lua/64/Logic/Game.lua", game);
  // The list is the one appcradle-pack writes: every file with its MD5.
  root.Write("content/1.0.0/files.txt", "lua/64/Logic/Game.lua|" + shell::Util::md5(game) + "\n");
  std::string error;
  auto command =
      devtools::ParseDevServerCommandLine({"--settings", kExample + "/settings.json", "--port", "0", "--content",
                                           root.str() + "/content", "--certs", root.str() + "/certs"},
                                          &error);
  ASSERT_TRUE(command) << error;
  auto server = devtools::DevServer::Start(std::move(command->options), &error);
  ASSERT_TRUE(server) << error;

  engine::LogCapture log;
  std::string err;
  EXPECT_EQ(Run({"--update", "accept", "--server", server->url(), "--ca", server->caFile()}, &err), 0) << err;
  server->Stop();
  EXPECT_TRUE(log.Contains("更新完成！！"));
  EXPECT_TRUE(log.Contains("Hello: start-up complete, content from the server"));
  EXPECT_TRUE(log.Contains("bot: the count reads 3 taps"));
}

}  // namespace
