// Scenes::LoadScene / LoadSceneAsync with scene files of the package.
#include <gtest/gtest.h>

#include "engine/assets/package.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates/instantiate.h"
#include "support/test_player.h"
#include "test_components.h"

using namespace engine;
using namespace tmpl_test;

namespace {

using Lines = std::vector<std::string>;

// The references point forward on purpose: Menu's Widget targets an object under the later root
// Hud, and its Seeker looks for the last root, Probe. Both work only if the whole scene exists
// before the first Awake.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Menu", "components": [{"type": "Widget", "fields": {"count": 1, "target": {"ref": "Hud/Bar"}}},
                                  {"type": "Seeker", "fields": {"lookFor": "Probe"}}]},
  {"name": "Hud", "children": [{"name": "Bar"}]},
  {"name": "Probe", "components": [{"type": "Widget", "fields": {"count": 2}}]}]})";

// Puts scene files into a temporary package and makes that package current. The active scene
// begins with Old, which a load should remove, and Keeper, which should survive it; a failed load
// should leave both in place.
class SceneLoadingTest : public testsupport::PlayerTest {
 protected:
  SceneLoadingTest() {
    RegisterTestComponents();
    dir.Write("scenes/Menu.json", kMenu);
    // The first object is valid and the second is not, so the load fails at a point where
    // something usable has already been read.
    dir.Write("scenes/Broken.json", R"({"objects": [{"name": "Fine", "components": [{"type": "Widget"}]},
                                                    {"name": "X", "components": [{"type": "Nope"}]}]})");
    dir.Write("scenes/Odd.json", R"({"roots": []})");
    std::string error;
    auto package = Package::Open(dir.str(), &error);
    // An EXPECT because ASSERT macros can't be used in a constructor.
    EXPECT_TRUE(package) << error;
    Package::SetCurrent(package);

    old = SceneObject::Create("Old");
    old->AddComponent<Widget>();
    keeper = SceneObject::Create("Keeper");
    keeper->AddComponent<Widget>();
    Object::KeepAcrossScenes(keeper);
    // Removes the waking lines of Old and Keeper, so the journal begins with what the load does.
    Journal().clear();
  }
  // The current package is shared by the whole process, so it is unset here, before the members
  // and their temporary folder are destroyed.
  ~SceneLoadingTest() override { Package::SetCurrent(nullptr); }
  static Lines Take() { return std::exchange(Journal(), {}); }

  testsupport::TempDir dir;
  SceneObject* old = nullptr;
  SceneObject* keeper = nullptr;
};

TEST_F(SceneLoadingTest, LoadSceneReplacesTheActiveSceneAtTheEndOfTheFrame) {
  // The raw pointer would dangle after the load; the Ref turns false when its object is destroyed
  // and can still be tested.
  Ref<SceneObject> oldRef(old);
  Scenes::LoadScene("Menu");
  EXPECT_TRUE(oldRef);  // nothing changes before the end of the frame
  EXPECT_EQ(SceneObject::Find("Menu"), nullptr);
  Step();

  // The old scene is torn down before the new one wakes, and Keeper writes nothing because it is
  // neither destroyed nor woken again.
  EXPECT_EQ(Take(), (Lines{"OnDestroy Old", "Awake Menu count=1 target=Bar", "OnEnable Menu",
                           "Awake Probe count=2 target=null", "OnEnable Probe"}));
  EXPECT_FALSE(oldRef);
  EXPECT_EQ(Scenes::GetActiveScene()->name(), "Menu");
  EXPECT_EQ(SceneObject::Find("Keeper"), keeper);  // survives the load
  SceneObject* menu = SceneObject::Find("Menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->GetComponent<Widget>()->target.Get(), SceneObject::Find("Hud/Bar"));
  EXPECT_TRUE(menu->GetComponent<Seeker>()->found);  // every root was in the scene when the first woke
  // Menu, Hud and Probe: Keeper survives but isn't counted among the new scene's roots.
  EXPECT_EQ(Scenes::GetActiveScene()->rootCount(), 3);
}

TEST_F(SceneLoadingTest, LoadSceneAsyncReportsProgressAndFinishesAfterActivation) {
  // The operation takes three frames: the first builds the scene, the second activates it and the
  // third reports it done. Progress stays at 0.9 through the middle two checks, so 0.9 alone
  // doesn't tell whether the new scene is active.
  auto op = Scenes::LoadSceneAsync("Menu");
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0);

  Step();  // built at the end of this frame, not active yet
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(SceneObject::Find("Menu"), nullptr);
  EXPECT_EQ(SceneObject::Find("Old"), old);
  EXPECT_TRUE(Take().empty());  // nothing of the new scene woke yet

  Step();  // activated at the end of this one
  EXPECT_NE(SceneObject::Find("Menu"), nullptr);
  EXPECT_EQ(SceneObject::Find("Old"), nullptr);
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);

  bool completed = false;
  // Registered when the scene is already active but the operation isn't done, so the callback must
  // still fire on the next frame.
  op->OnCompleted([&](AsyncOperation&) { completed = true; });
  Step();  // done the frame after
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_EQ(SceneObject::Find("Keeper"), keeper);
}

struct BadScene {
  const char* label;
  const char* name;
  const char* message;  // nullptr: only the prefix is fixed (the package's own words follow)
};

class BadSceneTest : public SceneLoadingTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, LogsOneErrorAndKeepsTheCurrentScene) {
  const BadScene& c = GetParam();
  const int widgets = Widget::live;
  // Both ways of loading must fail alike. The second pass runs on what the first one left, so it
  // also shows that a failed load does no lasting harm.
  for (bool async : {false, true}) {
    // Created anew in each pass, so the count of one message below is for a single load.
    LogCapture log;
    std::shared_ptr<AsyncOperation> op;
    if (async) op = Scenes::LoadSceneAsync(c.name);
    else Scenes::LoadScene(c.name);
    // Two frames give a second or delayed message the chance to appear before the messages are
    // counted.
    Step();
    Step();
    auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    if (c.message) {
      EXPECT_EQ(texts[0], c.message);
    } else {
      EXPECT_EQ(texts[0].rfind(std::string("Scene '") + c.name + "' couldn't be loaded: ", 0), 0u) << texts[0];
    }
    if (op) {
      EXPECT_TRUE(op->isDone());  // nobody waits for a load that failed
    }
    EXPECT_EQ(SceneObject::Find("Old"), old);
    EXPECT_EQ(Scenes::GetActiveScene()->name(), "Untitled");
    // A Widget already built for the valid object in the Broken scene must be gone again.
    EXPECT_EQ(Widget::live, widgets);
  }
  EXPECT_TRUE(Take().empty());
}

// The exact text is checked only where the template loader words it. A missing file and a name
// that climbs out of the scenes folder are checked by prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneTest,
    ::testing::Values(BadScene{"Missing", "Nope", nullptr},
                      BadScene{"Broken", "Broken",
                               "Scene 'Broken' couldn't be loaded: Template 'scenes/Broken.json': object 'X': unknown "
                               "component type 'Nope'"},
                      BadScene{"NotASceneFile", "Odd",
                               "Scene 'Odd' couldn't be loaded: Template 'scenes/Odd.json': unknown key 'roots' (a "
                               "scene has \"objects\")"},
                      BadScene{"NameLeavingTheFolder", "../settings", nullptr}),
    [](const ::testing::TestParamInfo<BadScene>& info) { return std::string(info.param.label); });

TEST_F(SceneLoadingTest, SceneReferencesStartAtARootName) {
  // Written after the package was opened, yet the load below finds it. A's reference starts at the
  // root B and resolves; C's names only Deep, which exists but isn't a root.
  dir.Write("scenes/Refs.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Widget", "fields": {"target": {"ref": "B/Deep"}}}]},
      {"name": "B", "children": [{"name": "Deep"}]},
      {"name": "C", "components": [{"type": "Widget", "fields": {"target": {"ref": "Deep"}}}]}]})");
  LogCapture log;
  Scenes::LoadScene("Refs");
  Step();
  // A single message, about C, shows that A's path was accepted, and that one reference naming no
  // object is enough to fail the whole scene.
  EXPECT_EQ(log.texts(), (Lines{"Scene 'Refs' couldn't be loaded: Template 'scenes/Refs.json': object 'C', component "
                                "'Widget', field 'target': reference 'Deep' names no object"}));
}

}  // namespace
