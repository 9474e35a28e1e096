// The mini-games' actions: answered by the server from its seed, signed
// like every request, repeating under the same seed, and pinned by a
// fixture of their own when a test wants one outcome.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "devserver_test_support.h"
#include "tools/devserver/dev_server_cli.h"
#include "tools/devserver/game_actions.h"

namespace {

using devtest::DevServerTest;
using nlohmann::json;

constexpr const char* kApi = "/vesperhold/responder_ios.php";

class GameActionsTest : public DevServerTest {
 protected:
  // Starts the server with the usual options and a fixed seed, so the outcomes are the same on
  // every run. It can be called again after server->Stop() to begin from the first answer.
  void StartWithSeed(uint64_t seed) {
    auto o = Options();
    o.seed = seed;
    Start(std::move(o));
  }
  json Answer(const std::string& body) {
    auto res = PostSigned(kApi, body);
    EXPECT_TRUE(res);
    // EXPECT does not leave the function, so a missing response has to be caught here before it is
    // dereferenced.
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << res->body;
    // With exceptions off, a body that is not JSON gives a discarded value, and the comparison in
    // the test fails instead of the parse throwing.
    return json::parse(res->body, nullptr, false);
  }
  // The answers of a run of requests, as texts.
  std::vector<std::string> Run(const std::vector<std::string>& bodies) {
    std::vector<std::string> out;
    for (const auto& b : bodies) out.push_back(Answer(b).dump());
    return out;
  }
};

TEST_F(GameActionsTest, EachActionAnswersItsOutcomeInRange) {
  StartWithSeed(7);
  // The sets gather the different values seen, so their sizes at the end tell whether the whole
  // range was reached and not merely respected.
  std::set<int64_t> symbols, segments, positions;
  // 200 rounds draw 600 symbols out of 5 and 200 segments out of 12, plenty for every value to
  // come up. As the seed is fixed, the result does not vary between runs.
  for (int i = 0; i < 200; ++i) {
    json spin = Answer("action=spin&reels=3&symbols=5");
    ASSERT_EQ(spin["status"], "ok");
    ASSERT_EQ(spin["action"], "spin");
    ASSERT_EQ(spin["symbols"].size(), 3u);
    for (auto& s : spin["symbols"]) {
      ASSERT_GE(s.get<int64_t>(), 0);
      ASSERT_LT(s.get<int64_t>(), 5);
      symbols.insert(s.get<int64_t>());
    }
    json wheel = Answer("action=wheel");
    ASSERT_EQ(wheel["action"], "wheel");
    ASSERT_GE(wheel["segment"].get<int64_t>(), 1);
    ASSERT_LE(wheel["segment"].get<int64_t>(), 12);
    ASSERT_GE(wheel["position"].get<int64_t>(), 1);
    ASSERT_LE(wheel["position"].get<int64_t>(), 10);
    segments.insert(wheel["segment"].get<int64_t>());
    positions.insert(wheel["position"].get<int64_t>());
    json strike = Answer("action=strike");
    ASSERT_GE(strike["score"].get<int64_t>(), 0);
    ASSERT_LE(strike["score"].get<int64_t>(), 9999);
  }
  EXPECT_EQ(symbols.size(), 5u);  // every value comes up
  EXPECT_EQ(segments.size(), 12u);
  EXPECT_EQ(positions.size(), 10u);
  EXPECT_EQ(Answer("action=spin")["symbols"].size(), 3u);  // three reels of five by default
  // Both fields at their upper limits, 10 and 64, are still accepted;
  // BadFieldsAreRefusedWithOneLineNamingThem has the reels value just beyond.
  EXPECT_EQ(Answer("action=spin&reels=10&symbols=64")["symbols"].size(), 10u);
}

// The n-th answer of an action depends on the seed, the action and n only.
TEST_F(GameActionsTest, TheSameSeedGivesTheSameOutcomesWhateverIsAskedBetween) {
  StartWithSeed(42);
  const auto first = Run({"action=spin", "action=wheel", "action=spin", "action=strike", "action=spin"});
  server->Stop();
  // A new server with the same seed counts each action from the start again, so its first spin
  // equals the first one above.
  StartWithSeed(42);
  const auto interleaved = Run({"action=spin", "action=login", "action=spin", "action=wheel", "action=strike",
                                "action=wheel", "action=spin"});
  EXPECT_EQ(interleaved[0], first[0]);
  // The positions differ because answers are matched by their turn within the action. The second
  // spin is at 2 in both runs, the first wheel at 3 here and 1 before, the first strike at 4 and
  // 3, the third spin at 6 and 4.
  EXPECT_EQ(interleaved[2], first[2]);
  EXPECT_EQ(interleaved[3], first[1]);
  EXPECT_EQ(interleaved[4], first[3]);
  EXPECT_EQ(interleaved[6], first[4]);
  server->Stop();
  StartWithSeed(43);
  // Three spins are compared together because one alone could match by chance: three reels of five
  // symbols have just 125 outcomes, three such spins nearly two million.
  EXPECT_NE(Run({"action=spin", "action=spin", "action=spin"}),
            (std::vector<std::string>{first[0], first[2], first[4]}));
}

TEST_F(GameActionsTest, GameActionsAreSignedLikeEveryRequest) {
  StartWithSeed(1);
  // std::nullopt sends no signature at all, while the second request sends a wrong one. Both are
  // refused with 403 before any outcome is given.
  auto unsigned_ = Post(kApi, "action=spin", std::nullopt);
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 403);
  auto wrong = Post(kApi, "action=spin", std::string(40, '0'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
}

// The requests are signed, so the 400 is about the field and not the signature. The whole value
// must be a number ("5x" is refused), and an empty "reels=" is an error although leaving the field
// out means the default of three.
TEST_F(GameActionsTest, BadFieldsAreRefusedWithOneLineNamingThem) {
  StartWithSeed(1);
  struct Case {
    const char* body;
    const char* answer;
  } cases[] = {
      {"action=spin&reels=0", "spin: \"reels\" must be a whole number from 1 to 10, not '0'\n"},
      {"action=spin&reels=11", "spin: \"reels\" must be a whole number from 1 to 10, not '11'\n"},
      {"action=spin&symbols=1", "spin: \"symbols\" must be a whole number from 2 to 64, not '1'\n"},
      {"action=spin&symbols=5x", "spin: \"symbols\" must be a whole number from 2 to 64, not '5x'\n"},
      {"action=spin&reels=", "spin: \"reels\" must be a whole number from 1 to 10, not ''\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto res = PostSigned(kApi, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->body, c.answer);
  }
}

// The default fixture does not answer a game; a fixture of its own does.
TEST_F(GameActionsTest, AFixtureOfItsOwnPinsTheOutcome) {
  StartWithSeed(1);
  EXPECT_TRUE(Answer("action=spin").contains("symbols"));
  // Pins spin alone; the wheel asked for afterwards is still answered from the seed.
  server->SetFixture("spin", {200, R"({"status":"ok","action":"spin","symbols":[1,1,1]})"});
  EXPECT_EQ(Answer("action=spin")["symbols"], json::parse("[1,1,1]"));
  EXPECT_EQ(Answer("action=wheel")["action"], "wheel");
}

TEST(GameActionsCommandLine, TheSeedIsAWholeNumber) {
  const std::string settings = APPCRADLE_SOURCE_DIR "/demo/package/settings.json";
  std::string error;
  auto cl = devtools::ParseDevServerCommandLine({"--settings", settings, "--seed", "12345"}, &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->options.seed, 12345u);
  // Without --seed the seed is 1, so a server started with no further options repeats its outcomes
  // as well.
  cl = devtools::ParseDevServerCommandLine({"--settings", settings}, &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->options.seed, 1u);
  for (const char* bad : {"-1", "x", "", "1.5"}) {
    EXPECT_FALSE(devtools::ParseDevServerCommandLine({"--settings", settings, "--seed", bad}, &error)) << bad;
    EXPECT_EQ(error, std::string("--seed takes a whole number (0 or more), not '") + bad + "'");
  }
}

}  // namespace
