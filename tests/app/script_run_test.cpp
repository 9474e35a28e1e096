// --script: an automation script beside the game's scripts, on a tiny
// package with one button, driving it with real input.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "app_test_settings.h"
#include "engine/log.h"
#include "shell/common/util.h"
#include "support/test_player.h"

namespace {

// Writes a small package into a temporary folder, runs the whole app on it in this process with a
// bot script, and checks the exit code, the error stream and the captured log. The fixture's
// constructor writes the package once per test, while each run rewrites the bot script and clears
// the error stream. The tests expect exit code 0 when the script finishes, 1 when it fails or the
// run ends before it, and 2 when it cannot be read. The log capture lasts for the whole test, so a
// test with several runs has to clear it between them.
const char* kScene = R"({"objects": [
  {"name": "Main", "components": [{"type": "Main"}]},
  {"name": "GameManager"},
  {"name": "Canvas", "ui": true, "components": [{"type": "Canvas"}],
   "children": [
     {"name": "Ok", "components": [
       {"type": "UiRect", "fields": {"anchoredPosition": [0, 0], "sizeDelta": [300, 120]}},
       {"type": "Image"}, {"type": "Button"}],
      "children": [{"name": "Label", "components": [{"type": "Text", "fields": {"text": "Play", "hitTarget": false}}]}]}
   ]}
]})";

// The game: its start-up marks a global the script can see.
const char* kGame = "Game = {}\nfunction Game.OnInitOK() Game.ready = true end\n";

class ScriptRunTest : public ::testing::Test {
 protected:
  // Each Add call extends the file list, so files.txt is written after all of them. The settings
  // and the scene lie outside the assets folder and get no line in it.
  ScriptRunTest() {
    Add("lua/64/Main.lua", "function Main() end\n");
    Add("lua/64/Logic/Game.lua", kGame);
    Add("lua/64/Logic/WebRequest.lua", "WebRequest = {}\n");
    root.Write("package/settings.json", apptest::kSettings);
    root.Write("package/scenes/VesperholdScene.json", kScene);
    root.Write("package/assets/files.txt", files);
  }
  // Writes one asset and adds its "path|md5" line, with the path relative to the assets folder. A
  // call made after the constructor would write the file but leave it out of files.txt.
  void Add(const std::string& entry, const std::string& text) {
    root.Write("package/assets/" + entry, text);
    files += entry + "|" + shell::Util::md5(text) + "\n";
  }
  // Runs in one test share the package and data folders, so a later run starts with whatever data
  // an earlier one left.
  int Run(const std::string& script, std::vector<std::string> extra = {}) {
    const std::string path = root.Write("bot.lua", script);
    std::vector<std::string> args = {"--package", root.str() + "/package",
                                     "--data",    root.str() + "/data",
                                     "--update",  "skip",
                                     "--fast",    "--seconds",
                                     "30",        "--script",
                                     path};
    args.insert(args.end(), extra.begin(), extra.end());
    err.str("");
    return app::Run(args, {"", root.str(), false, false}, out, err);
  }
  // Has to name the same file that Run writes, because the expected error messages quote this
  // path.
  std::string scriptPath() const { return root.str() + "/bot.lua"; }

  testsupport::TempDir root;
  std::string files;
  engine::LogCapture log;
  std::ostringstream out, err;
};

TEST_F(ScriptRunTest, TheScriptPlaysAfterStartUpAndItsEndEndsTheRun) {
  // "Play" is the text of the label, which takes no hits, so a click there has to reach the button
  // behind it. The click and the long press each count once, which makes 2. A failed assert in the
  // script would give exit code 1.
  const int code = Run(R"lua(
    assert(Game.ready, "runs after the game's start-up")
    local clicks = 0
    Automation.Find("Canvas/Ok"):GetComponent("Button").onClick:AddListener(function() clicks = clicks + 1 end)
    Automation.Click(Automation.FindByText("Play"))
    Automation.LongPress("Canvas/Ok", 0.2)
    assert(clicks == 2, "clicks: " .. clicks)
    print("bot done")
  )lua");
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(log.Contains("bot done"));
}

TEST_F(ScriptRunTest, AFailedAssertIsExitOneWithTheScriptLine) {
  const int code = Run("Automation.WaitFrames(2)\nassert(1 + 1 == 3, 'arithmetic is broken')\n");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err.str(), "appcradle: script " + scriptPath() + ":2: arithmetic is broken\n");
}

TEST_F(ScriptRunTest, AnErrorMessageIsOneEscapedLineCutAfterAKilobyte) {
  // The doubled backslash leaves the \n for Lua to turn into a real newline, which must come out
  // as the four characters \x0a. Level 0 keeps Lua from adding a position of its own.
  const int code = Run("error('bad\\n[error] forged ' .. string.rep('x', 1000000), 0)\n");
  EXPECT_EQ(code, 1);
  const std::string text = err.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text.substr(0, 200);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("appcradle: script " + scriptPath() + ":1: bad\\x0a[error] forged xxx", 0), 0u)
      << text.substr(0, 200);
  // The limit leaves room for the prefix and the script's path on top of the kilobyte of message.
  EXPECT_LT(text.size(), 1200u);
  EXPECT_NE(text.find(" bytes)\n"), std::string::npos);
}

TEST_F(ScriptRunTest, AnEmptyScriptEndsTheRunCleanly) {
  EXPECT_EQ(Run(""), 0) << err.str();
  EXPECT_EQ(err.str(), "");
}

TEST_F(ScriptRunTest, ARunThatEndsFirstIsAFailure) {
  // Twenty frames of a sixtieth of a second are about a third of a second, so the wait of 1000
  // seconds cannot finish first.
  const int code = Run("Automation.WaitSeconds(1000)\n", {"--frames", "20"});
  EXPECT_EQ(code, 1);
  // Whether the game's scripts started within the limit depends on how soon
  // the content check finished; the script's own line ends the output either way.
  const std::string last = "appcradle: script " + scriptPath() + ": the run ended before the script finished\n";
  const std::string early =
      "appcradle: the run reached its --frames limit before the game's scripts started (the content check and "
      "update were still running)\n";
  // When both lines appear, the one about the limit comes first, and nothing else may be in the
  // output.
  EXPECT_TRUE(err.str() == last || err.str() == early + last) << err.str();
}

// What a bot saw, line by line, for a run with `extra` arguments.
std::vector<std::string> SeenLines(const engine::LogCapture& log) {
  std::vector<std::string> lines;
  for (const auto& text : log.texts())
    if (text.rfind("bot: ", 0) == 0) lines.push_back(text);
  return lines;
}

TEST_F(ScriptRunTest, FastRunsFrameForFrameAndASeedRepeatsTheDraws) {
  const char* bot = R"lua(
    local frames = Time.frameCount
    Automation.WaitSeconds(2)
    print("bot: frames " .. (Time.frameCount - frames))
    print("bot: draws " .. math.random(1000000) .. " " .. Util.Random(0, 1000000))
  )lua";
  std::vector<std::vector<std::string>> runs;
  for (const char* seed : {"42", "42", "43"}) {
    // Without this, the second run would also collect the first one's lines and give 4 instead of
    // 2.
    log.Clear();
    ASSERT_EQ(Run(bot, {"--seed", seed}), 0) << err.str();
    EXPECT_TRUE(log.Contains(std::string("Random seed ") + seed + " (--seed " + seed + " repeats this run)"));
    runs.push_back(SeenLines(log));
    ASSERT_EQ(runs.back().size(), 2u);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0][0], runs[2][0]);  // the frames do not depend on the seed
  // Both draws are on one line, so the equality above shows that both repeat, while this check
  // passes as soon as either one changes.
  EXPECT_NE(runs[0][1], runs[2][1]);
  // Two seconds of sixtieths (and the frame that sees them gone), however
  // quickly they ran.
  EXPECT_TRUE(runs[0][0] == "bot: frames 120" || runs[0][0] == "bot: frames 121") << runs[0][0];
}

TEST_F(ScriptRunTest, WithoutASeedTheRunLogsTheOneItTook) {
  ASSERT_EQ(Run("print('bot: done')\n"), 0) << err.str();
  // The seed is not known beforehand, so only the fixed end of the line is checked.
  EXPECT_TRUE(log.ContainsSubstring("repeats this run)"));
}

TEST_F(ScriptRunTest, AMissingScriptIsAStartUpError) {
  const std::string missing = root.str() + "/none.lua";
  // Calls the app directly because the fixture's Run would first write the script it names.
  const int code = app::Run({"--package", root.str() + "/package", "--data", root.str() + "/data", "--script", missing},
                            {"", root.str(), false, false}, out, err);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.str(), "appcradle: --script: '" + missing + "' cannot be read\n");
}

}  // namespace
