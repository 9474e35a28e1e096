// The frame loop: phases and their services, quit, limits and pacing on the
// manual clock.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/frame_service.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "support/test_player.h"

using namespace engine;
using FrameLoopTest = testsupport::PlayerTest;

// The end-of-frame pump is registered first yet runs last, so the phase sets its place; the id
// from AddPump takes out that one pump and leaves the others running.
TEST_F(FrameLoopTest, PumpsRunInTheirPhaseUntilRemoved) {
  std::vector<std::string> order;
  struct Upd : Behaviour {
    std::vector<std::string>* o;
    void Update() override { o->push_back("update"); }
  };
  SceneObject::Create("u")->AddComponent<Upd>()->o = &order;
  auto eof = player().AddPump(FramePhase::EndOfFrame, [&] { order.push_back("eof"); });
  player().AddPump(FramePhase::Transfers, [&] { order.push_back("transfers"); });
  player().AddPump(FramePhase::Animation, [&] { order.push_back("animation"); });
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"transfers", "update", "animation", "eof"}));
  player().RemovePump(eof);
  order.clear();
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"transfers", "update", "animation"}));
}

// The pump runs once a frame, so frames counts them: the quit asked for in frame 5 lets that frame
// finish and no sixth begins, well short of the limit of 100.
TEST_F(FrameLoopTest, RunStopsAtQuitOrFrameLimit) {
  int frames = 0;
  player().AddPump(FramePhase::Transfers, [&] {
    if (++frames == 5) player().RequestQuit();
  });
  player().Run({100, -1, true});
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(player().quitRequested());
}

// Ten frames of 1/50 s each make 0.2 s of engine time.
TEST_F(FrameLoopTest, RunWithManualClockAdvancesOneTargetFrameEach) {
  player().SetTargetFrameRate(50);
  player().Run({10, -1, true});
  EXPECT_EQ(Time::frameCount(), 10);
  EXPECT_NEAR(Time::time(), 0.2, 1e-5);
}

TEST(RealClockLoop, UnpacedRunEndsAtSecondsLimit) {
  // Real clock, no pacing: bounded by the frame limit, never waits.
  Player p(std::make_unique<RealClock>());
  // The 200 frames are done long before 30 seconds pass, so the frame limit ends this run, and the
  // exact count below depends on that.
  p.Run({200, 30.0, false});
  EXPECT_EQ(Time::frameCount(), 200);
}

TEST(LogCaptureTest, RecordsLevelsAndNests) {
  LogCapture outer;
  Log::Info("one");
  {
    // While inner lives it takes the entries in place of outer, so "two" never reaches outer; the
    // end of the block hands recording back before "three" is logged.
    LogCapture inner;
    Log::Warning("two");
    EXPECT_EQ(inner.entries().size(), 1u);
    EXPECT_EQ(inner.entries()[0].level, LogLevel::Warning);
  }
  Log::Error("three");
  EXPECT_EQ(outer.texts(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(outer.entries()[1].level, LogLevel::Error);
  EXPECT_EQ(outer.Count("one"), 1u);
}

// A ".." is refused as a whole segment, even where more text follows, but "..c" is an ordinary
// name. Empty segments, a lone ".", drive prefixes and backslashes are refused too.
TEST(SafeRelativePath, AcceptsOnlyPathsInsideTheFolder) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {
      {"files.txt", true}, {"lua/64/Main.lua", true}, {"a.b/..c", true},    {"", false},     {"/etc/passwd", false},
      {"../x", false},     {"a/../../x", false},      {"a/./b", false},     {"C:/x", false}, {"c:x", false},
      {"a\\..\\b", false}, {"a//b", false},           {"trailing/", false}, {"..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::IsSafeRelativePath(c.path), c.safe) << c.path;
}

namespace {
// Notes each hook and each routine step into one trace.
struct PhaseRecorder : Behaviour {
  // Must be set before the first frame, since the hooks use it unchecked, and must outlive the
  // component, since OnDestroy writes to it as well.
  std::vector<std::string>* trace = nullptr;
  void Start() override { trace->push_back("start"); }
  void FixedUpdate() override { trace->push_back("fixed"); }
  void Update() override { trace->push_back("update"); }
  void LateUpdate() override { trace->push_back("late"); }
  void OnDestroy() override { trace->push_back("destroy"); }
};
}  // namespace

TEST_F(FrameLoopTest, PhasesRunInTheirFixedOrderWhateverTheOrderOfRegistration) {
  std::vector<std::string> trace;
  // Registered from the last phase to the first.
  for (size_t i = kFramePhaseCount; i-- > 0;) {
    // The loop tests i before decrementing it, so the body sees kFramePhaseCount - 1 down to 0 and
    // the unsigned index never wraps here.
    const auto phase = static_cast<FramePhase>(i);
    player().AddPump(phase, [&trace, phase] { trace.push_back(FramePhaseName(phase)); });
  }
  auto* go = SceneObject::Create("r");
  auto* r = go->AddComponent<PhaseRecorder>();
  r->trace = &trace;
  r->Repeat(
      "tick", [&] { trace.push_back("schedule"); }, 0, 1);
  // The trace comes in as a parameter, not a capture: a coroutine keeps its parameters in its own
  // frame, while this temporary closure is gone once the statement ends.
  r->StartRoutine([](std::vector<std::string>& t) -> Routine {
    co_await NextFrame{};
    t.push_back("routine");
    co_await EndOfFrame{};
    t.push_back("end-of-frame routine");
  }(trace));
  // Destroy only marks the object here: it still gets its whole frame, and OnDestroy runs after
  // the EndOfFrame pump.
  Object::Destroy(go);
  Step(0.02f);
  // Capitalised entries come from the pumps, the others from the object. Where a phase has both,
  // the object's entry comes first, as "update" before "Update".
  EXPECT_EQ(trace,
            (std::vector<std::string>{"Transfers", "Input", "EventSystem", "start", "fixed", "FixedUpdate", "update",
                                      "Update", "schedule", "routine", "Routines", "late", "LateUpdate", "Animation",
                                      "CanvasUpdate", "end-of-frame routine", "EndOfFrame", "destroy", "Destruction"}));
}

// The components' own Update falls between orders -1 and 5. The two services with order 5 tie, so
// the one registered first runs first.
TEST_F(FrameLoopTest, WithinAPhaseServicesRunByTheirOrderThenAsRegistered) {
  std::vector<std::string> trace;
  struct Named : FrameService {
    Named(std::vector<std::string>* t, std::string n) : trace(t), name(std::move(n)) {}
    std::vector<std::string>* trace;
    std::string name;
    void RunPhase() override { trace->push_back(name); }
  };
  player().AddService<Named>(FramePhase::Update, 5, &trace, "late-5");
  player().AddService<Named>(FramePhase::Update, -1, &trace, "early");
  auto& second = player().AddService<Named>(FramePhase::Update, 5, &trace, "second-5");
  auto* recorder = SceneObject::Create("r");
  recorder->AddComponent<PhaseRecorder>()->trace = &trace;
  Step(0.005f);  // no fixed step
  // Start came in the fixed-step phase, before any Update.
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "early", "update", "late-5", "second-5", "late"}));
  // Three services match the type; the one found is the first in running order, though "late-5"
  // was registered before it.
  EXPECT_EQ(player().FindService<Named>()->name, "early");

  player().RemoveService(&second);
  trace.clear();
  Step(0.005f);  // no fixed step
  // "start" is missing because Start runs once in a component's life, not once a frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"early", "update", "late-5", "late"}));
  Object::DestroyImmediate(recorder);  // while the trace lives
}

// Frame 1 adds the second pump, which must not run in the phase already under way. Frame 2 runs
// the first pump, which removes the second before its turn, so "second" never shows up.
TEST_F(FrameLoopTest, AServiceAddedOrRemovedWhileItsPhaseRunsTakesEffectNextFrame) {
  std::vector<std::string> trace;
  Player::PumpId second = 0;
  player().AddPump(FramePhase::Input, [&] {
    trace.push_back("first");
    if (!second) second = player().AddPump(FramePhase::Input, [&] { trace.push_back("second"); });
    else player().RemovePump(second);
  });
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "first"}));  // removed before its turn
}

// Frames pass over components whose class overrides no per-frame hook; an
// override any way it is written (here, below, protected, made by AddComponent
// or by hand) still runs every frame.
namespace {
struct Counts {
  int fixed = 0, update = 0, late = 0;
};
struct NoHooks : Behaviour {
  Counts* c = nullptr;
};
struct UpdateOnly : Behaviour {
  Counts* c = nullptr;
  void Update() override { ++c->update; }
};
// Inherits its override from UpdateOnly, so the hook must be found through the base class and not
// only in the class itself.
struct BelowUpdateOnly : UpdateOnly {};
struct ProtectedHooks : Behaviour {
  Counts* c = nullptr;

 protected:
  void FixedUpdate() override { ++c->fixed; }
  void LateUpdate() override { ++c->late; }
};
}  // namespace

// These masks are worked out at compile time from the class alone; a hook missing from one would
// be passed over in every frame.
static_assert(Behaviour::FrameHooksOf<NoHooks>() == 0);
static_assert(Behaviour::FrameHooksOf<UpdateOnly>() == Behaviour::kUpdateHook);
static_assert(Behaviour::FrameHooksOf<BelowUpdateOnly>() == Behaviour::kUpdateHook);
static_assert(Behaviour::FrameHooksOf<ProtectedHooks>() ==
              (Behaviour::kFixedUpdateHook | Behaviour::kLateUpdateHook));  // unseen: counted as its own

TEST_F(FrameLoopTest, EachOverriddenFrameHookRunsWhateverHowItIsDeclaredOrMade) {
  Counts counts;
  auto* object = SceneObject::Create("o");
  object->AddComponent<NoHooks>()->c = &counts;
  object->AddComponent<UpdateOnly>()->c = &counts;
  object->AddComponent<BelowUpdateOnly>()->c = &counts;
  object->AddComponent<ProtectedHooks>()->c = &counts;
  auto byHand = std::make_shared<UpdateOnly>();  // made without AddComponent<T>: every hook is tried
  byHand->c = &counts;
  object->AddComponent(byHand);
  player().SetTargetFrameRate(50);
  player().StepFrames(4, 0.02f);
  // Three components override Update: UpdateOnly, BelowUpdateOnly and the one made by hand. Over 4
  // frames that makes 12 calls, while LateUpdate has a single override and makes 4.
  EXPECT_EQ(counts.update, 3 * 4);
  EXPECT_EQ(counts.late, 4);
  EXPECT_GE(counts.fixed, 3);  // fixed steps follow the scaled clock
}
