// Regressions of the object model: what a hook or a routine may do to the
// objects around it, schedules after inactivity, awaited operations, the
// real time and moving objects between scenes. Run under the sanitizer
// build, each of these read freed memory or went wrong before.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "support/test_player.h"

using namespace engine;

namespace {

using Calls = std::vector<std::string>;

// Notes its OnDestroy and, when told, destroys another object at once.
class Killer : public Behaviour {
 public:
  Killer(std::string l, Calls* c) : label(std::move(l)), calls(c) {}
  std::string label;
  Calls* calls;
  Ref<SceneObject> victim;
  void OnDestroy() override {
    calls->push_back(label);
    if (SceneObject* v = victim.Get()) Object::DestroyImmediate(v);
  }
};

class ObjectModelFaultsTest : public testsupport::PlayerTest {
 protected:
  SceneObject* Child(SceneObject* parent, const std::string& name) {
    auto* go = SceneObject::Create(name);
    go->transform()->SetParent(parent->transform());
    killers[name] = go->AddComponent<Killer>(name, &calls);
    return go;
  }
  Calls calls;
  std::map<std::string, Killer*> killers;
};

}  // namespace

TEST_F(ObjectModelFaultsTest, DestroyHookThatDestroysSiblingsAtOnceSkipsThem) {
  auto* parent = SceneObject::Create("p");
  parent->AddComponent<Killer>("p", &calls);
  auto* a = Child(parent, "a");
  auto* b = Child(parent, "b");
  auto* c = Child(parent, "c");
  Child(b, "b1");
  Ref<SceneObject> refs[] = {a, b, c};
  killers["a"]->victim = b;  // not visited yet: destroyed by a, with its child
  killers["c"]->victim = a;  // visited already: refused, goes with the tree

  Object::DestroyImmediate(parent);
  EXPECT_EQ(calls, (Calls{"a", "b1", "b", "c", "p"}));  // each once, children first
  for (auto& r : refs) EXPECT_FALSE(r);
}

TEST_F(ObjectModelFaultsTest, DestroyHookThatDestroysComponentsOfTheTreeRunsEachHookOnce) {
  struct ComponentKiller : Behaviour {
    Behaviour* target = nullptr;
    void OnDestroy() override { Object::DestroyImmediate(target); }
  };
  auto* parent = SceneObject::Create("p");
  auto* a = Child(parent, "a");
  auto* b = Child(parent, "b");
  auto* c = Child(parent, "c");
  auto* extra = b->AddComponent<Killer>("b.extra", &calls);
  a->AddComponent<ComponentKiller>()->target = extra;         // not visited yet
  c->AddComponent<ComponentKiller>()->target = killers["a"];  // its hook ran already
  Object::DestroyImmediate(parent);
  EXPECT_EQ(calls, (Calls{"b.extra", "a", "b", "c"}));
}

namespace {
class Owner : public Behaviour {
  APPCRADLE_OBJECT(Owner, Behaviour)
};
}  // namespace

TEST_F(ObjectModelFaultsTest, RoutineThatDestroysItsOwnerAndFailsIsReportedByTheNamesItStartedWith) {
  LogCapture log;
  auto* owner = SceneObject::Create("host")->AddComponent<Owner>();
  owner->StartRoutine([](Owner* self) -> Routine {
    co_await NextFrame{};
    Object::DestroyImmediate(self->sceneObject());  // frees the owner
    throw std::runtime_error("boom");
  }(owner));
  Step();
  EXPECT_TRUE(log.Contains("Routine of Owner on 'host' failed: boom")) << log.texts().size();
  EXPECT_EQ(player().routines().count(), 0u);
}

TEST_F(ObjectModelFaultsTest, RoutineOfAnOwnerThatWentIsNotResumed) {
  int steps = 0;
  auto* owner = SceneObject::Create("host")->AddComponent<Owner>();
  owner->StartRoutine([](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  }(steps));
  Step();
  EXPECT_EQ(steps, 2);
  Object::DestroyImmediate(owner->sceneObject());
  Step();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(player().routines().count(), 0u);
}

TEST_F(ObjectModelFaultsTest, RepeatAfterInactivityMovesPastNowInsteadOfReplaying) {
  auto* go = SceneObject::Create("ticker");
  auto* owner = go->AddComponent<Owner>();
  std::vector<double> ticks;
  owner->Repeat(
      "tick", [&] { ticks.push_back(Time::timeAsDouble()); }, 1, 1);
  StepFrames(4, 0.25f);  // t = 1
  EXPECT_EQ(ticks, (std::vector<double>{1}));

  go->SetActive(false);
  StepFrames(20, 0.25f);  // t = 6: five ticks missed
  EXPECT_EQ(ticks.size(), 1u);
  go->SetActive(true);
  StepFrames(3, 0.25f);  // t = 6.75: one tick, and the next one is at 7
  EXPECT_EQ(ticks, (std::vector<double>{1, 6.25}));
  Step(0.25f);
  EXPECT_EQ(ticks, (std::vector<double>{1, 6.25, 7}));
  StepFrames(3, 0.25f);
  EXPECT_EQ(ticks.size(), 3u);
}

namespace {
class Op : public AsyncOperation {
 public:
  void Complete() { Finish(); }
};
}  // namespace

TEST_F(ObjectModelFaultsTest, AwaitedOperationStaysAliveWhileAwaited) {
  auto* owner = SceneObject::Create("host")->AddComponent<Owner>();
  auto op = std::make_shared<Op>();
  std::weak_ptr<Op> weak = op;
  bool resumed = false;
  owner->StartRoutine([](AsyncOperation& awaited, bool& done) -> Routine {
    co_await awaited;  // by reference: the routine holds no pointer of its own
    done = true;
  }(*op, resumed));
  Op* raw = op.get();
  op.reset();  // whoever started it lets go
  ASSERT_FALSE(weak.expired());
  Step();
  EXPECT_FALSE(resumed);
  raw->Complete();
  Step();
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(weak.expired());  // released once the routine ended
}

TEST(RealTimeSinceStart, CountsFromThePlayersStartOnItsClock) {
  auto clock = std::make_unique<ManualClock>();
  ManualClock* manual = clock.get();
  manual->Advance(100);  // the clock ran before the Player was made
  Player player(std::move(clock));
  EXPECT_EQ(Time::realTimeSinceStart(), 0.f);
  manual->Advance(2.5);
  EXPECT_EQ(Time::realTimeSinceStart(), 2.5f);  // read now, not at the frame's start
  player.Step(0.5f);
  EXPECT_EQ(Time::realTimeSinceStartAsDouble(), 3.0);
  EXPECT_EQ(player.time().realTimeSinceStart, 3.0);
}

TEST_F(ObjectModelFaultsTest, AddRootObjectTakesObjectsFromAnotherScene) {
  Scene* active = player().activeScene();
  Scene* kept = player().keptScene();
  auto* keptRoot = SceneObject::Create("keptRoot");
  Object::KeepAcrossScenes(keptRoot);
  ASSERT_EQ(keptRoot->scene(), kept);
  auto* child = SceneObject::Create("child");
  child->transform()->SetParent(keptRoot->transform());
  auto* otherRoot = SceneObject::Create("otherRoot");
  Object::KeepAcrossScenes(otherRoot);

  for (SceneObject* moved : {child, otherRoot}) {
    SCOPED_TRACE(moved->name);
    active->AddRootObject(moved->shared());
    EXPECT_EQ(moved->scene(), active);
    EXPECT_EQ(moved->transform()->parent(), nullptr);
    auto roots = active->GetRootSceneObjects();
    EXPECT_NE(std::find(roots.begin(), roots.end(), moved), roots.end());
    auto keptRoots = kept->GetRootSceneObjects();
    EXPECT_EQ(std::find(keptRoots.begin(), keptRoots.end(), moved), keptRoots.end());
  }
  EXPECT_EQ(keptRoot->transform()->childCount(), 0);
}
