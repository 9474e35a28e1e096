// The order in which the scripts hear of their requests, against the
// development server: a response one frame after it is seen, newest first
// within a frame, failures in the frame they are seen and after the
// responses of earlier frames, the 20-second time-out on the engine clock,
// and exactly one callback per request.
//
// To put several outcomes into one frame, the tests pause the manager's
// per-frame step while the network finishes the requests, then let one
// frame see them all.
#include <gtest/gtest.h>

#include <map>

#include "web_request_pipeline_fixture.h"

using pipelinetest::Call;
using shell::WebRequestManager;

namespace {

class PipelineOrderTest : public pipelinetest::PipelineTest {
 protected:
  PipelineOrderTest() {
    server->SetFixture("fail", {500, "server broke"});
    server->SetFixture("gone", {404, "no such thing"});
  }
  void Send(const std::string& action) { manager->SendMessage(action); }
};

TEST_F(PipelineOrderTest, AResponseReachesTheScriptsOnTheNextFrame) {
  PauseScan();
  Send("login");
  ASSERT_TRUE(WaitDone(1));
  ResumeScan();
  const int64_t seen = NextFrame();
  Step();  // seen done and queued
  EXPECT_TRUE(Answers().empty());
  EXPECT_EQ(WebRequestManager::PendingEventCount(), 1u);
  EXPECT_TRUE(manager->CurrentRequestList().empty());
  Step();
  EXPECT_EQ(Answers(), (std::vector<Call>{{"response", "login", "ok login", seen + 1}}));
}

TEST_F(PipelineOrderTest, ResponsesSeenInOneFrameArriveNewestFirst) {
  PauseScan();
  for (const char* action : {"first", "second", "third"}) Send(action);
  ASSERT_TRUE(WaitDone(3));
  ResumeScan();
  const int64_t seen = NextFrame();
  StepFrames(2);
  EXPECT_EQ(Answers(), (std::vector<Call>{{"response", "third", "ok third", seen + 1},
                                          {"response", "second", "ok second", seen + 1},
                                          {"response", "first", "ok first", seen + 1}}));
}

TEST_F(PipelineOrderTest, AFailureIsReportedInTheFrameItIsSeen) {
  PauseScan();
  Send("login");
  Send("fail");
  ASSERT_TRUE(WaitDone(2));
  ResumeScan();
  const int64_t seen = NextFrame();
  Step();
  // The failure at once; the earlier request's response waits for the next frame.
  EXPECT_EQ(
      Answers(),
      (std::vector<Call>{{"error", "fail", "HttpError:action[fail] - HTTP/1.1 500 Internal Server Error", seen}}));
  Step();
  EXPECT_EQ(Answers().back(), (Call{"response", "login", "ok login", seen + 1}));
}

TEST_F(PipelineOrderTest, ResponsesOfEarlierFramesComeBeforeThisFramesFailures) {
  Hold("fail");
  PauseScan();
  Send("login");
  Send("fail");
  ASSERT_TRUE(WaitHeld("fail") && WaitDone(1));
  ResumeScan();
  Step();  // "login" seen and queued; "fail" still in flight
  ASSERT_EQ(WebRequestManager::PendingEventCount(), 1u);
  PauseScan();
  Release("fail");
  ASSERT_TRUE(WaitDone(1));
  ResumeScan();
  const int64_t frame = NextFrame();
  Step();
  EXPECT_EQ(Answers(), (std::vector<Call>{
                           {"response", "login", "ok login", frame},
                           {"error", "fail", "HttpError:action[fail] - HTTP/1.1 500 Internal Server Error", frame}}));
}

TEST_F(PipelineOrderTest, NetworkFailuresAndErrorStatusesAreReportedAlike) {
  manager->SendMessage("https://127.0.0.1:9/vesperhold/responder_ios.php", "nowhere", "");
  Send("gone");
  ASSERT_TRUE(WaitIdle());
  std::map<std::string, std::string> errors;
  for (auto& c : CallsOf("error")) errors[c.action] = c.data;
  EXPECT_EQ(errors["nowhere"], "HttpError:action[nowhere] - Cannot connect to destination host");
  EXPECT_EQ(errors["gone"], "HttpError:action[gone] - HTTP/1.1 404 Not Found");
  EXPECT_TRUE(CallsOf("response").empty());
}

TEST_F(PipelineOrderTest, NoAnswerWithinTwentySecondsIsATimeOut) {
  Hold("slow");
  const double sent = clock().Now();
  Send("slow");
  ASSERT_TRUE(WaitHeld("slow"));
  Step(static_cast<float>(sent + 19.9 - clock().Now()));
  EXPECT_TRUE(Answers().empty());
  const int64_t frame = NextFrame();
  Step(0.2f);
  EXPECT_EQ(Answers(), (std::vector<Call>{{"error", "slow", "HttpError:action[slow] - Request timeout", frame}}));
  EXPECT_TRUE(log.Contains("isHttpError:Request timeout"));
  // The late answer changes nothing.
  Release("slow");
  ASSERT_TRUE(WaitServed(1));
  StepFrames(10);
  EXPECT_EQ(Answers().size(), 1u);
}

TEST_F(PipelineOrderTest, EveryRequestGetsExactlyOneCallback) {
  Hold("slow");
  manager->SendMessage("https://127.0.0.1:9/vesperhold/responder_ios.php", "nowhere", "");
  for (const char* action : {"a", "fail", "b", "gone", "slow", "c"}) Send(action);
  ASSERT_TRUE(WaitHeld("slow"));
  ASSERT_TRUE(StepUntil([&] { return manager->CurrentRequestList().size() == 1; }, 3000, 0.001f));  // all but "slow"
  Step(21.f);
  Release("slow");
  ASSERT_TRUE(WaitIdle());
  StepFrames(10);
  std::map<std::string, int> count;
  for (auto& c : Answers()) ++count[c.action];
  EXPECT_EQ(count, (std::map<std::string, int>{
                       {"a", 1}, {"b", 1}, {"c", 1}, {"fail", 1}, {"gone", 1}, {"nowhere", 1}, {"slow", 1}}));
  EXPECT_EQ(CallsOf("response").size(), 3u);
}

TEST_F(PipelineOrderTest, AnEventAddedDuringDispatchWaitsForTheNextFrame) {
  Lua(R"lua(
    local respond = WebRequest.OnWebResponse
    function WebRequest.OnWebResponse(action, data)
      respond(action, data)
      if action == "login" then WebRequestManager.AddEvent("chained", "later") end
    end
  )lua");
  Send("login");
  ASSERT_TRUE(StepUntil([&] { return !Answers().empty(); }));
  const int64_t first = Answers()[0].frame;
  Step();
  EXPECT_EQ(Answers(),
            (std::vector<Call>{{"response", "login", "ok login", first}, {"response", "chained", "later", first + 1}}));
}

}  // namespace
