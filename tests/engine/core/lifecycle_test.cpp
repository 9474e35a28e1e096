// Object life cycle: hook order, activity, destruction and weak references.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "support/test_player.h"

using namespace engine;

namespace {
// Where the recorders write. The fixture points it at its own list; while it is null, hooks are
// dropped.
std::vector<std::string>* g_calls = nullptr;

// Notes each hook as "label.hook", so that calls of several components can be told apart in one
// list.
class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string l = "r") : label(std::move(l)) {}
  std::string label;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) {
    if (g_calls) g_calls->push_back(label + "." + hook);
  }
};

class LifecycleTest : public testsupport::PlayerTest {
 protected:
  LifecycleTest() {
    g_calls = &calls;
    clock().Advance(0);  // frames are stepped explicitly below
  }
  // Cleared before `calls` and the base fixture are destroyed, so a hook that runs during the
  // teardown finds null and not a dead vector.
  ~LifecycleTest() override { g_calls = nullptr; }
  // Returns the calls and leaves the list empty, so each check sees only what happened since the
  // last Take.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;
}  // namespace

TEST_F(LifecycleTest, HooksRunInEngineOrder) {
  auto* go = SceneObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));  // at AddComponent

  Step(0.02f);  // exactly one fixed step
  EXPECT_EQ(Take(), (Calls{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  Step(0.01f);  // below the fixed step: no FixedUpdate
  EXPECT_EQ(Take(), (Calls{"r.Update", "r.LateUpdate"}));
  // The 0.01 s left over from the previous Step counts too: 0.01 + 0.05 = 0.06, which is three
  // fixed steps of 0.02 s.
  Step(0.05f);  // accumulated 0.06: three steps
  EXPECT_EQ(Take(), (Calls{"r.FixedUpdate", "r.FixedUpdate", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));

  Object::Destroy(go);
  EXPECT_TRUE(Take().empty());  // deferred to the end of the frame
  // An object marked for destruction still gets its Update and LateUpdate in this frame. OnDisable
  // comes before OnDestroy.
  Step(0.001f);
  EXPECT_EQ(Take(), (Calls{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
  Step(0.02f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivation) {
  auto* go = SceneObject::Create("a");
  // Has to come before AddComponent, which would otherwise call Awake and OnEnable at once.
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(r->awoken());
  Step();
  EXPECT_TRUE(Take().empty());

  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable", "r.OnEnable"}));  // Awake only once
}

TEST_F(LifecycleTest, ParentActivityReachesChildren) {
  auto* parent = SceneObject::Create("p");
  auto* child = SceneObject::Create("c");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Recorder>("c");
  // Drops the Awake and OnEnable of the setup.
  Take();

  // The child's own flag stays true; only its activity in the hierarchy, which also depends on the
  // parent, changes. That change is what triggers OnDisable.
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(Take(), (Calls{"c.OnDisable"}));

  child->SetActive(false);  // already inactive in the hierarchy: no hooks
  // The parent is active again, but the child's own flag is now false, so it stays inactive and no
  // hook runs until the flag is set below.
  parent->SetActive(true);
  EXPECT_TRUE(Take().empty());
  child->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdatesButKeepsObject) {
  auto* r = SceneObject::Create("a")->AddComponent<Recorder>();
  // Gets Start out of the way, so that the later checks show only what SetEnabled and the updates
  // do.
  Step();
  Take();
  r->SetEnabled(false);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable"}));
  Step(0.001f);
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  Step(0.001f);
  EXPECT_EQ(Take(), (Calls{"r.OnEnable", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, StartWaitsForComponentToBeEnabled) {
  auto* r = SceneObject::Create("a")->AddComponent<Recorder>();
  // Disabled after Awake and OnEnable but before the first frame, so Start is still due. It is
  // held back, not lost, and comes in the first frame after enabling.
  r->SetEnabled(false);
  Take();
  Step(0.001f);
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  Step(0.001f);
  EXPECT_EQ(Take(), (Calls{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, DetachedObjectsStayDormantUntilAttached) {
  auto detached = SceneObject::CreateDetached("d");
  auto* r = detached->AddComponent<Recorder>();
  EXPECT_FALSE(detached->activeInHierarchy());
  EXPECT_TRUE(Take().empty());
  // Joining a scene is what makes the object active in the hierarchy, so Awake and OnEnable run
  // inside this call, without a frame.
  Scenes::GetActiveScene()->AddRootObject(detached);
  EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable"}));
  EXPECT_TRUE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, RefsReadNullOnlyAfterDestruction) {
  auto* go = SceneObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<SceneObject> goRef = go;
  Ref<Recorder> compRef = r;

  // Only marks the object. Both references, to the object and to its component, turn null once the
  // frame has carried out the destruction.
  Object::Destroy(go);
  EXPECT_TRUE(goRef);  // still there until the frame ends
  Step();
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(goRef.Get(), nullptr);
  EXPECT_EQ(SceneObject::Find("a"), nullptr);
}

TEST_F(LifecycleTest, DestroyImmediateTakesChildrenAndReleasesMemory) {
  auto* parent = SceneObject::Create("p");
  auto* child = SceneObject::Create("c");
  child->transform()->SetParent(parent->transform());
  child->AddComponent<Recorder>("c");
  // The two watch different things: the Ref reads null once the object is destroyed, while the
  // weak pointer expires only when no owner is left, which shows that the memory is released.
  std::weak_ptr<SceneObject> weakChild = child->shared();
  Ref<SceneObject> childRef = child;
  Take();

  Object::DestroyImmediate(parent);
  EXPECT_EQ(Take(), (Calls{"c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(weakChild.expired());
  EXPECT_EQ(Scenes::GetActiveScene()->rootCount(), 0);
}

TEST_F(LifecycleTest, AnObjectsComponentsAreDestroyedLastAddedFirst) {
  auto* go = SceneObject::Create("a");
  go->AddComponent<Recorder>("first");
  go->AddComponent<Recorder>("second");
  Take();
  Object::DestroyImmediate(go);
  // Two passes: all components are disabled in the order they were added, then destroyed in
  // reverse. No OnDestroy runs while another component of the object is still enabled.
  EXPECT_EQ(Take(), (Calls{"first.OnDisable", "second.OnDisable", "second.OnDestroy", "first.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
  auto* go = SceneObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Take();
  // Given a component, this removes just that one; the object remains and can still be found by
  // name.
  Object::DestroyImmediate(r);
  EXPECT_EQ(Take(), (Calls{"r.OnDisable", "r.OnDestroy"}));
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(SceneObject::Find("a"), nullptr);
}

TEST_F(LifecycleTest, TransformCannotBeDestroyedAlone) {
  LogCapture log;
  auto* go = SceneObject::Create("a");
  // The request is refused with a log line, so the object keeps its Transform.
  Object::DestroyImmediate(go->transform());
  EXPECT_FALSE(go->transform()->IsDestroyed());
  EXPECT_TRUE(log.ContainsSubstring("Destroying the Transform of 'a' is not permitted"));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
  auto* go = SceneObject::Create("a");
  Ref<SceneObject> ref = go;
  Object::Destroy(go, 1.0f);
  // Nine frames reach 0.9 s, short of the delay; two more reach 1.1 s. The checks stay clear of
  // 1.0 s itself, where the rounding of the added steps could decide.
  StepFrames(9, 0.1f);
  EXPECT_TRUE(ref);
  StepFrames(2, 0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Behaviour {
    bool spawned = false;
    void Update() override {
      // AddComponent calls Awake and OnEnable at once, even in the middle of an Update. The new
      // component gets no LateUpdate in this frame; Start and the updates begin with the next one.
      if (!spawned) sceneObject()->AddComponent<Recorder>("late");
      spawned = true;
    }
  };
  SceneObject::Create("a")->AddComponent<Spawner>();
  Step(0.001f);
  EXPECT_EQ(Take(), (Calls{"late.Awake", "late.OnEnable"}));
  Step(0.001f);
  EXPECT_EQ(Take(), (Calls{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, ShutdownDestroysEverySceneIncludingSurvivors) {
  auto* kept = SceneObject::Create("kept");
  kept->AddComponent<Recorder>("k");
  Object::KeepAcrossScenes(kept);
  SceneObject::Create("plain")->AddComponent<Recorder>("p");
  Take();
  player().Shutdown();
  auto calls = Take();
  // Two recorders with OnDisable and OnDestroy each make four calls. The order between the scenes
  // is left open, so the checks below only search the list.
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "k.OnDestroy"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "p.OnDestroy"), calls.end());
}

namespace {
// Throws from the hooks named in `failing`, recording the others.
class Faulty : public Recorder {
 public:
  explicit Faulty(std::string l, std::set<std::string> f) : Recorder(std::move(l)), failing(std::move(f)) {}
  std::set<std::string> failing;
  // These four overrides never call the Recorder versions, so they leave no entry even when they
  // do not throw. The hooks that are not overridden, such as OnEnable and LateUpdate, are still
  // noted.
  void Awake() override { Fail("Awake"); }
  void Start() override { Fail("Start"); }
  void Update() override { Fail("Update"); }
  void OnDestroy() override { Fail("OnDestroy"); }

 private:
  void Fail(const std::string& hook) {
    if (failing.count(hook)) throw std::runtime_error(hook + " went wrong");
  }
};
}  // namespace

TEST_F(LifecycleTest, AThrowingHookIsLoggedAndTheOthersStillRun) {
  LogCapture log;
  auto* parent = SceneObject::Create("Panel");
  // Inactive while the components are added, so that both Awakes happen inside the one
  // SetActive(true) below, the faulty one first.
  parent->SetActive(false);
  auto* child = SceneObject::Create("Label");
  child->transform()->SetParent(parent->transform(), false);
  parent->AddComponent<Faulty>("bad", std::set<std::string>{"Awake", "Start", "Update", "OnDestroy"});
  child->AddComponent<Recorder>("child");
  parent->SetActive(true);  // the faulty Awake must not keep the child asleep
  // The failed Awake does not cancel the component's own OnEnable either.
  EXPECT_EQ(Take(), (Calls{"bad.OnEnable", "child.Awake", "child.OnEnable"}));
  Step(0.01f);
  // "bad" is missing from Start and Update because it threw there, yet its LateUpdate still comes.
  // All Starts run before the first Update.
  EXPECT_EQ(Take(), (Calls{"child.Start", "child.Update", "bad.LateUpdate", "child.LateUpdate"}));
  Object::Destroy(parent);
  Step(0.01f);
  const Calls last = Take();
  EXPECT_NE(std::find(last.begin(), last.end(), "child.OnDestroy"), last.end());
  // Update is listed twice, once for each Step: an exception does not disable the component. The
  // second comes from the frame in which the object is destroyed.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Exception in Behaviour.Awake on 'Panel': Awake went wrong",
                             "Exception in Behaviour.Start on 'Panel': Start went wrong",
                             "Exception in Behaviour.Update on 'Panel': Update went wrong",
                             "Exception in Behaviour.Update on 'Panel': Update went wrong",
                             "Exception in Behaviour.OnDestroy on 'Panel': OnDestroy went wrong",
                         }));
}
