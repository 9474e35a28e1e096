// Frame routines, scheduled invokes and the time they see.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "support/test_player.h"

using namespace engine;

namespace {
// Starts routines and scheduled calls on a component, advances the Player frame by frame with Step
// or StepFrames, and compares what ran with an expected trace or counter. Code before a routine's
// first wait runs inside StartRoutine, so a test may see effects before any frame. The coroutine
// lambdas capture nothing and take their state as parameters: captures live in the lambda object,
// which is often a temporary gone before the first resume, while parameters are kept in the
// coroutine frame. Things passed by reference must outlive the routine's last resume.
class Host : public Behaviour {};

class RoutineTest : public testsupport::PlayerTest {
 protected:
  Host* host = SceneObject::Create("host")->AddComponent<Host>();
  std::vector<std::string> trace;
};

class Op : public AsyncOperation {
 public:
  // Lets a test choose the moment the operation ends, between two frames.
  void Complete() { Finish(); }
};
}  // namespace

TEST_F(RoutineTest, RunsToFirstSuspensionAtOnceThenOncePerFrame) {
  auto body = [](std::vector<std::string>& t) -> Routine {
    t.push_back("start@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    t.push_back("next@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    t.push_back("end@" + std::to_string(Time::frameCount()));
  };
  host->StartRoutine(body(trace));
  EXPECT_EQ(trace, std::vector<std::string>{"start@0"});
  // Frame 1 resumes the first wait and frame 2 the second, which ends the routine. The third frame
  // shows that nothing runs again, and the count of 0 that the finished routine was dropped.
  StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "next@1", "end@2"}));
  EXPECT_EQ(player().routines().count(), 0u);
}

TEST_F(RoutineTest, WaitSecondsUsesScaledTimeAndRealtimeDoesNot) {
  int scaled = 0, real = 0;
  host->StartRoutine([](int& n) -> Routine {
    co_await WaitSeconds{1};
    n = 1;
  }(scaled));
  host->StartRoutine([](int& n) -> Routine {
    co_await WaitRealSeconds{1};
    n = 1;
  }(real));
  // Set after both waits have begun but before any time has passed, so the half speed covers the
  // whole of each wait.
  Time::SetTimeScale(0.5f);
  StepFrames(11, 0.1f);  // 1.1 s real, 0.55 s scaled
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);
  // Now 21 steps have run: 2.1 s real, 1.05 s scaled, just past the scaled limit.
  StepFrames(10, 0.1f);
  EXPECT_EQ(scaled, 1);
}

TEST_F(RoutineTest, WaitUntilWhileAndAsyncOperations) {
  bool flag = false;
  auto op = std::make_shared<Op>();
  host->StartRoutine([](bool& f, std::shared_ptr<Op> o, std::vector<std::string>& t) -> Routine {
    // The predicate refers to the test's own flag, so a change made between frames is seen at the
    // next check.
    co_await WaitUntil{[&f] { return f; }};
    t.push_back("flag");
    co_await WaitWhile{[&f] { return f; }};
    t.push_back("cleared");
    // The routine holds its own shared_ptr to the operation, so the operation stays alive while it
    // is awaited.
    co_await o;
    t.push_back("op");
  }(flag, op, trace));
  StepFrames(3);
  EXPECT_TRUE(trace.empty());
  flag = true;
  Step();
  EXPECT_EQ(trace, std::vector<std::string>{"flag"});
  flag = false;
  Step();
  // Two more frames with the flag cleared but the operation unfinished must add nothing to the
  // trace.
  StepFrames(2);
  EXPECT_EQ(trace.size(), 2u);
  op->Complete();
  // The trace is read only after another frame, so the test does not settle whether finishing
  // resumes the routine at once or in the next frame.
  Step();
  EXPECT_EQ(trace.back(), "op");
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
  struct Late : Behaviour {
    std::vector<std::string>* t;
    void LateUpdate() override { t->push_back("late"); }
  };
  // The pointer has to be set before the first frame, because LateUpdate uses it unchecked.
  SceneObject::Create("l")->AddComponent<Late>()->t = &trace;
  host->StartRoutine([](std::vector<std::string>& t) -> Routine {
    co_await EndOfFrame{};
    t.push_back("eof1");
    // This wait begins during the end of frame 1 and must not be met by that same phase; "eof2"
    // belongs to frame 2, after its "late".
    co_await EndOfFrame{};
    t.push_back("eof2");
  }(trace));
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"late", "eof1"}));
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

TEST_F(RoutineTest, NestedRoutinesResumeTheirParentAndPassErrors) {
  struct Inner {
    static Routine Run(std::vector<std::string>& t, bool fail) {
      t.push_back("inner");
      co_await NextFrame{};
      // The error leaves the inner routine and surfaces at the parent's co_await, where an
      // ordinary try block catches it.
      if (fail) throw std::runtime_error("boom");
      t.push_back("inner done");
    }
  };
  host->StartRoutine([](std::vector<std::string>& t) -> Routine {
    co_await Inner::Run(t, false);
    t.push_back("outer");
    try {
      co_await Inner::Run(t, true);
    } catch (const std::exception& e) {
      t.push_back(std::string("caught ") + e.what());
    }
  }(trace));
  // The first "inner" is written inside StartRoutine. The two inner waits take a frame each, so
  // three frames leave at most one spare for handing control back to the parent.
  StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner", "inner done", "outer", "inner", "caught boom"}));
}

TEST_F(RoutineTest, UncaughtErrorIsLoggedAndEndsTheRoutine) {
  LogCapture log;
  host->StartRoutine([]() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("broken");
  }());
  // The throw happens inside this frame, yet Step returns normally: the error ends in the log, not
  // in the caller.
  Step();
  EXPECT_TRUE(log.ContainsSubstring("broken"));
  EXPECT_EQ(player().routines().count(), 0u);
}

TEST_F(RoutineTest, TheFailureListenerHearsOfEachFailedRoutineAfterItsLine) {
  LogCapture log;
  std::vector<std::string> heard;
  // The listener is static and refers to locals of this test, so it must be removed before they go
  // out of scope. Asking the log from inside the listener shows that the line was written before
  // the call.
  RoutineScheduler::SetFailureListener([&](const Behaviour* owner, const std::string& what) {
    heard.push_back(std::string(owner == host ? "host" : "?") + ": " + what +
                    " (logged: " + (log.ContainsSubstring(what) ? "yes" : "no") + ")");
  });
  auto failing = [](const char* what, bool atOnce) -> Routine {
    // Picks where the throw happens: inside StartRoutine itself, or in the next frame while the
    // scheduler runs.
    if (!atOnce) co_await NextFrame{};
    throw std::runtime_error(what);
  };
  host->StartRoutine(failing("at once", true));
  host->StartRoutine(failing("later", false));
  host->StartRoutine([]() -> Routine { co_await NextFrame{}; }());  // ends well: nothing heard
  Step();
  // An empty function removes the listener. The failure after it is still logged but no longer
  // heard.
  RoutineScheduler::SetFailureListener({});
  host->StartRoutine(failing("unheard", true));
  EXPECT_EQ(heard, (std::vector<std::string>{"host: at once (logged: yes)", "host: later (logged: yes)"}));
  EXPECT_TRUE(log.ContainsSubstring("unheard"));
}

TEST_F(RoutineTest, StoppedWithTheirComponentOrObject) {
  int ticks = 0;
  auto forever = [](int& n) -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++n;
    }
  };
  host->StartRoutine(forever(ticks));
  Step();
  EXPECT_EQ(ticks, 1);
  host->sceneObject()->SetActive(false);  // deactivation stops routines
  // Reactivating does not bring the stopped routine back, so the count stays at 1 until a new one
  // is started.
  host->sceneObject()->SetActive(true);
  StepFrames(2);
  EXPECT_EQ(ticks, 1);

  host->StartRoutine(forever(ticks));
  Object::Destroy(host);
  StepFrames(3);
  EXPECT_EQ(ticks, 2);  // the frame of the Destroy still ran it
  EXPECT_EQ(player().routines().count(), 0u);
}

TEST_F(RoutineTest, StopRoutineFromInsideItself) {
  RoutineHandle self;
  int after = 0;
  // The handle is passed by reference because it is assigned only after StartRoutine returns. The
  // first wait puts its use after that point; read any earlier, it would still be empty.
  self = host->StartRoutine([](Host* h, RoutineHandle& me, int& a) -> Routine {
    co_await NextFrame{};
    // The stop comes while the routine is running and has to take hold by the next co_await, so
    // the increment behind that is never reached.
    h->StopRoutine(me);
    co_await NextFrame{};
    ++a;
  }(host, self, after));
  StepFrames(3);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(player().routines().IsRunning(self));
}

TEST_F(RoutineTest, CannotStartOnInactiveObject) {
  LogCapture log;
  host->sceneObject()->SetActive(false);
  // A refused start throws nothing: it logs and returns a handle that tests as false.
  auto h = host->StartRoutine([]() -> Routine { co_return; }());
  EXPECT_FALSE(h);
  EXPECT_TRUE(log.ContainsSubstring("is inactive"));
}

TEST_F(RoutineTest, RepeatFollowsScaledTimeUntilCancelled) {
  int beats = 0;
  // The first beat is due after 1.0 s and further ones every 0.5 s, giving 1.0, 1.5 and 2.0 within
  // the 2.1 s run below.
  host->Repeat(
      "beat", [&] { ++beats; }, 1.0f, 0.5f);
  EXPECT_TRUE(host->IsRepeating("beat"));
  StepFrames(9, 0.1f);  // t = 0.9
  EXPECT_EQ(beats, 0);
  StepFrames(2, 0.1f);  // t = 1.1
  EXPECT_EQ(beats, 1);
  StepFrames(10, 0.1f);  // t = 2.1: beats at 1.5, 2.0
  EXPECT_EQ(beats, 3);
  host->CancelRepeat("beat");
  EXPECT_FALSE(host->IsRepeating());
  StepFrames(10, 0.1f);
  EXPECT_EQ(beats, 3);

  int once = 0;
  host->Schedule(
      "once", [&] { ++once; }, 0.2f);
  // One full second passes with a delay of 0.2 s, so a call that repeated would show up as more
  // than 1.
  StepFrames(10, 0.1f);
  EXPECT_EQ(once, 1);
  // Even with no delay the call is not made inside Repeat: the object dies before the next frame
  // and the counter stays at 1.
  host->Repeat(
      "x", [&] { ++once; }, 0, 0.1f);
  Object::DestroyImmediate(host);
  StepFrames(3, 0.1f);
  EXPECT_EQ(once, 1);
}

TEST_F(RoutineTest, TimeValuesFollowTheManualClock) {
  const int64_t utc0 = Time::UtcMillis();
  // Four steps of 0.25 s add up to 1 s, which the game time and the UTC clock must both show.
  StepFrames(4, 0.25f);
  EXPECT_EQ(Time::frameCount(), 4);
  EXPECT_FLOAT_EQ(Time::time(), 1.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
  EXPECT_EQ(Time::UtcMillis() - utc0, 1000);
  Step(5.0f);  // a long stall: scaled delta is capped, unscaled is not
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
  EXPECT_LT(Time::deltaTime(), 0.34f);
  clock().SetUtcMillis(0);
  EXPECT_EQ(Time::UtcMillis(), 0);
}
