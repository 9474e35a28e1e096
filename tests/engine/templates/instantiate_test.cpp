// Instantiate: copies of prefab assets and of live objects.
#include "engine/templates/instantiate.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"
#include "test_components.h"

using namespace engine;
using namespace tmpl_test;

namespace {

using Lines = std::vector<std::string>;

// Compares each axis with a small tolerance, since positions computed through a scaled or shifted
// parent needn't be exact floats.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
  EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

// Tests read the shared journal through Take, which is how they see which components woke and in
// which order. Whatever setup wrote has to be taken out first, or it would be counted as the
// copy's own.
class InstantiateTest : public testsupport::PlayerTest {
 protected:
  InstantiateTest() {
    RegisterTestComponents();
    Journal().clear();
  }
  // Returns the journal and empties it in one step, so each call yields just the lines written
  // since the last one.
  static Lines Take() { return std::exchange(Journal(), {}); }
};

// The references run both ways, from the root to Face and from Face back to the root, so neither
// can be filled in before both objects exist. Back sets no target and should end up with null.
constexpr const char* kCard = R"({"name": "Card",
  "components": [{"type": "Widget", "fields": {"count": 2, "target": {"ref": "Face"}}}],
  "children": [
    {"name": "Face", "components": [{"type": "Widget", "fields": {"count": 5, "target": {"ref": ""}}}]},
    {"name": "Back", "components": [{"type": "Widget", "fields": {"count": 9}}]}]})";

TEST_F(InstantiateTest, PrefabCopyWakesOnceItsTreeIsComplete) {
  auto prefab = LoadObjectTemplate(kCard, "Card");
  ASSERT_TRUE(prefab);
  // Parents wake before children and each object gets Awake and OnEnable before the next one
  // starts. The root already has its '(Clone)' name by then, so Face sees it in its target.
  SceneObject* copy = Instantiate(prefab.get());
  ASSERT_TRUE(copy);
  // Each Awake sees its own fields and references already pointing into the copy.
  EXPECT_EQ(Take(), (Lines{"Awake Card(Clone) count=2 target=Face", "OnEnable Card(Clone)",
                           "Awake Face count=5 target=Card(Clone)", "OnEnable Face", "Awake Back count=9 target=null",
                           "OnEnable Back"}));
  // Without a parent the copy goes into the active scene.
  EXPECT_EQ(copy->scene(), player().activeScene());
  EXPECT_EQ(copy->transform()->Find("Back")->sceneObject()->name, "Back");  // only the root is renamed
  auto* w = copy->GetComponent<Widget>();
  EXPECT_EQ(w->target.Get(), copy->transform()->Find("Face")->sceneObject());

  // The asset is untouched and stays dormant.
  EXPECT_EQ(prefab->name, "Card");
  EXPECT_FALSE(prefab->inScene());
  EXPECT_FALSE(prefab->GetComponent<Widget>()->awoken());
  // The asset's own reference still points to its own Face: the new targets were written to the
  // copy alone.
  EXPECT_EQ(prefab->GetComponent<Widget>()->target.Get(), prefab->transform()->Find("Face")->sceneObject());

  // Here a live copy is the original, so the suffix is added to a name that already has one.
  SceneObject* second = Instantiate(copy);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "Card(Clone)(Clone)");
}

TEST_F(InstantiateTest, LiveCopyRemapsInsideAndKeepsOutside) {
  SceneObject* outside = SceneObject::Create("Outside");
  auto* outsideWidget = outside->AddComponent<Widget>();
  SceneObject* root = SceneObject::Create("Root");
  root->tag = "Card";
  root->layer = 3;
  SceneObject* child = SceneObject::Create("Child");
  child->transform()->SetParent(root->transform());
  auto* childWidget = child->AddComponent<Widget>();
  auto* w = root->AddComponent<Widget>();
  w->count = 4;
  // The fields cover each way a reference can be held: one inside the copied tree, one outside it,
  // both kinds mixed in a list, and one inside a list of structs. Inside ones must move to the
  // copy and outside ones must stay.
  w->target = child;
  w->other = outsideWidget;
  w->targets = {child, outside};
  w->entries = {{"label", Ref<Object>(childWidget), true}};
  // Held through a shared_ptr; the copy is expected to hold the same pointer and not a second
  // resource.
  w->text = std::make_shared<TextResource>("note", "shared");
  ASSERT_TRUE(AddPersistentListener(w->onClick, childWidget, "Ping"));
  // Dynamic and aimed outside the tree, so the copy's event should go on driving the original
  // outside Widget.
  ASSERT_TRUE(AddPersistentListener(w->onValue, outsideWidget, "SetCount", {}, true));
  int runtimeCalls = 0;
  w->onClick.AddListener([&] { ++runtimeCalls; });
  // Discards the lines written while the original was built.
  Take();

  SceneObject* copy = Instantiate(root);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Root(Clone)");
  EXPECT_EQ(copy->tag, "Card");
  EXPECT_EQ(copy->layer, 3);
  SceneObject* copyChild = copy->transform()->Find("Child")->sceneObject();
  // Without this, a copy still holding the original child would pass the comparisons that follow.
  ASSERT_NE(copyChild, child);
  auto* copyChildWidget = copyChild->GetComponent<Widget>();
  auto* cw = copy->GetComponent<Widget>();
  ASSERT_TRUE(cw && copyChildWidget);

  EXPECT_EQ(cw->count, 4);
  EXPECT_EQ(cw->target.Get(), copyChild);
  EXPECT_EQ(cw->other.Get(), outsideWidget);
  ASSERT_EQ(cw->targets.size(), 2u);
  EXPECT_EQ(cw->targets[0].Get(), copyChild);
  EXPECT_EQ(cw->targets[1].Get(), outside);
  ASSERT_EQ(cw->entries.size(), 1u);
  EXPECT_EQ(cw->entries[0].obj.Get(), copyChildWidget);
  EXPECT_TRUE(cw->entries[0].arr);
  EXPECT_EQ(cw->text, w->text);  // assets are shared, not copied

  // Persistent listeners come along with remapped targets; run-time ones stay behind.
  ASSERT_EQ(cw->onClick.TemplateListenerCount(), 1);
  EXPECT_EQ(cw->onClick.TemplateListenerTarget(0), copyChildWidget);
  EXPECT_EQ(cw->onClick.listenerCount(), 0);
  cw->onClick.Invoke();
  // The copied event was invoked, yet the counter stays 0 because the lambda belongs to the
  // original's event only.
  EXPECT_EQ(runtimeCalls, 0);
  EXPECT_EQ(cw->onValue.TemplateListenerTarget(0), outsideWidget);
  cw->onValue.Invoke(11);
  // The copied call keeps its dynamic flag as well as its target: the 11 given to Invoke arrives
  // in the outside Widget.
  EXPECT_EQ(outsideWidget->count, 11);

  // The original is unchanged.
  EXPECT_EQ(w->target.Get(), child);
  EXPECT_EQ(w->onClick.TemplateListenerTarget(0), childWidget);
  EXPECT_EQ(w->onClick.listenerCount(), 1);
}

// One way of placing a copy, with the world and local position expected from it.
struct Placement {
  const char* label;
  int variant;  // 0: parent, local kept; 1: parent, world kept; 2: no parent; 3: position; 4: position + parent
  Vector3 world;
  Vector3 local;
};

class PlacementTest : public InstantiateTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, PlacesTheCopy) {
  const Placement& p = GetParam();
  SceneObject* parent = SceneObject::Create("Parent");
  // With this offset and scale, world = local * 2 + (10, 0, 0), and going back, local = (world -
  // (10, 0, 0)) / 2.
  parent->transform()->SetLocalPosition({10, 0, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  SceneObject* holder = SceneObject::Create("Holder");
  holder->transform()->SetLocalPosition({0, 100, 0});
  SceneObject* original = SceneObject::Create("Original");
  original->transform()->SetParent(holder->transform(), false);
  // Under Holder at (0, 100, 0) this puts the original at (1, 102, 3) in the world, so keeping the
  // local and keeping the world position give different results.
  original->transform()->SetLocalPosition({1, 2, 3});
  original->AddComponent<Widget>();

  SceneObject* copy = nullptr;
  switch (p.variant) {
    // Local (1, 2, 3) is kept, so the world position is (1 * 2 + 10, 2 * 2, 3 * 2) = (12, 4, 6).
    case 0: copy = Instantiate(original, parent->transform()); break;
    // World (1, 102, 3) is kept, so the local position is ((1 - 10) / 2, 102 / 2, 3 / 2) = (-4.5,
    // 51, 1.5).
    case 1: copy = Instantiate(original, parent->transform(), true); break;
    // The copy doesn't join Holder. It goes to the root at the original's world position, so its
    // local position becomes (1, 102, 3) too.
    case 2: copy = Instantiate(original); break;
    case 3: copy = Instantiate(original, Vector3{5, 6, 7}, Quaternion::identity()); break;
    // The position given is a world position even with a parent: local is ((5 - 10) / 2, 6 / 2, 7
    // / 2) = (-2.5, 3, 3.5).
    case 4: copy = Instantiate(original, Vector3{5, 6, 7}, Quaternion::identity(), parent->transform()); break;
  }
  ASSERT_TRUE(copy);
  const bool parented = p.variant != 2 && p.variant != 3;
  EXPECT_EQ(copy->transform()->parent(), parented ? parent->transform() : nullptr);
  ExpectNear(copy->transform()->position(), p.world);
  ExpectNear(copy->transform()->localPosition(), p.local);
  // The Widget notes its position in Awake, so this fails if the copy is woken first and moved
  // afterwards.
  ExpectNear(copy->GetComponent<Widget>()->positionAtAwake, p.world);  // placed before it woke
}

INSTANTIATE_TEST_SUITE_P(Variants, PlacementTest,
                         ::testing::Values(Placement{"UnderParentKeepingLocal", 0, {12, 4, 6}, {1, 2, 3}},
                                           Placement{"UnderParentKeepingWorld", 1, {1, 102, 3}, {-4.5f, 51, 1.5f}},
                                           Placement{"AtTheRootWhereTheOriginalIs", 2, {1, 102, 3}, {1, 102, 3}},
                                           Placement{"AtAPosition", 3, {5, 6, 7}, {5, 6, 7}},
                                           Placement{"AtAPositionUnderParent", 4, {5, 6, 7}, {-2.5f, 3, 3.5f}}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.label); });

TEST_F(InstantiateTest, UiCopyKeepsItsRectangles) {
  auto prefab = LoadObjectTemplate(R"({"name": "Row", "ui": true,
      "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1],
                                                         "sizeDelta": [-8, 40], "anchoredPosition": [4, -2]}}],
      "children": [{"name": "Label", "components": [{"type": "UiRect", "fields": {
                    "anchorMin": [0.25, 0], "anchorMax": [0.75, 1], "anchoredPosition": [3, 1],
                    "localPosition": [0, 0, 7]}}]}]})",
                                   "Row");
  ASSERT_TRUE(prefab);
  SceneObject* canvas = SceneObject::Create("Canvas", true);
  // The copy's parent has a real size while the prefab has no parent, so a copy that kept computed
  // sizes instead of the anchor fields would come out wrong.
  canvas->uiRect()->SetSizeDelta({300, 200});
  SceneObject* copy = Instantiate(prefab.get(), canvas->transform());
  ASSERT_TRUE(copy);
  // Checks the root and the nested Label alike, each against its counterpart in the prefab.
  for (auto [from, to] : {std::pair{prefab->uiRect(), copy->uiRect()},
                          std::pair{prefab->transform()->Find("Label")->sceneObject()->uiRect(),
                                    copy->transform()->Find("Label")->sceneObject()->uiRect()}}) {
    ASSERT_TRUE(from && to);
    EXPECT_EQ(to->anchorMin(), from->anchorMin());
    EXPECT_EQ(to->anchorMax(), from->anchorMax());
    EXPECT_EQ(to->pivot(), from->pivot());
    EXPECT_EQ(to->sizeDelta(), from->sizeDelta());
    EXPECT_EQ(to->anchoredPosition(), from->anchoredPosition());
    // Only z is compared. x and y are covered by the anchored position, and as local coordinates
    // they may differ between the prefab and a copy under the canvas.
    EXPECT_EQ(to->localPosition().z, from->localPosition().z);
  }
  // The anchors span the full 300 of the canvas and sizeDelta takes 8 off: 300 - 8 = 292.
  EXPECT_EQ(copy->uiRect()->rect().width, 292);
}

TEST_F(InstantiateTest, ComponentCopyReturnsTheMatchingComponent) {
  SceneObject* root = SceneObject::Create("Root");
  root->AddComponent<Widget>()->count = 1;
  // Two components of one type on the same object, told apart by count, so returning the first
  // Widget found would give 1 instead of 2.
  auto* second = root->AddComponent<Widget>();
  second->count = 2;
  Widget* copy = Instantiate(second);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, second);
  EXPECT_EQ(copy->count, 2);
  EXPECT_EQ(copy->sceneObject()->name, "Root(Clone)");
  // The whole object is copied, not just the component passed in.
  EXPECT_EQ(copy->sceneObject()->GetComponents<Widget>().size(), 2u);
}

TEST_F(InstantiateTest, InactiveCopyWaitsForActivation) {
  SceneObject* root = SceneObject::Create("Root");
  root->AddComponent<Widget>();
  // The original has already woken; the copy takes over the inactive state but not the fact of
  // having been awake.
  root->SetActive(false);
  Take();
  SceneObject* copy = Instantiate(root);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(Take().empty());
  // Activation brings both the Awake that was held back and OnEnable, in that order.
  copy->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"Awake Root(Clone) count=0 target=null", "OnEnable Root(Clone)"}));
}

TEST_F(InstantiateTest, UnregisteredComponentStopsTheCopy) {
  SceneObject* root = SceneObject::Create("Root");
  root->AddComponent<Widget>();
  SceneObject* child = SceneObject::Create("Child");
  child->transform()->SetParent(root->transform());
  child->AddComponent<Unregistered>();
  // Taken before the attempt, so a root or Widget left behind by a half-made copy would show as a
  // difference.
  const int roots = player().activeScene()->rootCount();
  const int widgets = Widget::live;
  Take();

  LogCapture log;
  EXPECT_EQ(Instantiate(root), nullptr);
  // The message gives the path from the root, as the offending component sits on a child.
  EXPECT_EQ(log.texts(),
            (Lines{"Instantiate: cannot copy 'Root/Child': its component of type 'Unregistered' is not registered"}));
  EXPECT_EQ(player().activeScene()->rootCount(), roots);
  EXPECT_EQ(Widget::live, widgets);
  // The root's own Widget could have been copied, but no part of the tree may wake or be destroyed
  // visibly.
  EXPECT_TRUE(Take().empty());
}

TEST_F(InstantiateTest, NullOriginalIsAnError) {
  LogCapture log;
  // The cast selects the SceneObject overload. The result is null with one log line, so callers
  // have to check it.
  EXPECT_EQ(Instantiate(static_cast<SceneObject*>(nullptr)), nullptr);
  EXPECT_EQ(log.texts(), (Lines{"Instantiate: the object to instantiate is null"}));
}

TEST_F(InstantiateTest, CloneDetachedStaysDormant) {
  SceneObject* root = SceneObject::Create("Root");
  root->AddComponent<Widget>()->count = 6;
  Take();
  // Unlike Instantiate, this keeps the original name without a suffix and puts the copy in no
  // scene.
  auto copy = CloneDetached(*root);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "Root");
  EXPECT_FALSE(copy->inScene());
  EXPECT_FALSE(copy->GetComponent<Widget>()->awoken());
  EXPECT_EQ(copy->GetComponent<Widget>()->count, 6);
  // Running a frame shows that the copy isn't merely waiting for the next update to wake.
  Step();
  EXPECT_TRUE(Take().empty());
}

}  // namespace
