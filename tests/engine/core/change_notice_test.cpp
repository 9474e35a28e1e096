// Change notices of the tree and the cached world placement: what a setter
// dirties, who hears about it, and that a repeated value changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/component.h"
#include "engine/scene_object.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Builds small trees, changes one property at a time and compares the exact list of notices that
// follows. Nodes made by Ui carry a Listener that appends its label and the event to one vector in
// the fixture, so the order of delivery is checked too. Take empties that vector, and it has to be
// called after the setup or the notices from building the tree would count. The last two tests
// look at world positions instead, where this helper absorbs the rounding of a reparented
// transform.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

using Notices = std::vector<std::string>;

// Writes each notice it hears as "label.event". The vector is borrowed from the fixture, so it
// must still exist whenever a notice arrives.
class Listener : public Behaviour {
 public:
  Listener(std::string l, Notices* n) : label(std::move(l)), notices(n) {}
  std::string label;
  Notices* notices;
  void OnDimensionsChanged() override { notices->push_back(label + ".dimensions"); }
  void OnParentChanged() override { notices->push_back(label + ".parent"); }
  void OnChildrenChanged() override { notices->push_back(label + ".children"); }
};

class ChangeNoticeTest : public testsupport::PlayerTest {
 protected:
  // Makes a rectangle with a Listener named after it. The parent is set before the Listener is
  // added, so the node does not record its own attachment, though a listening parent can record a
  // new child.
  UiRect* Ui(const std::string& name, UiRect* parent = nullptr) {
    auto* go = SceneObject::Create(name, true);
    if (parent) go->transform()->SetParent(parent, false);
    go->AddComponent<Listener>(name, &notices);
    return go->uiRect();
  }
  // Returns the notices so far and leaves the vector empty for the next step.
  Notices Take() { return std::exchange(notices, {}); }
  Notices notices;
};

}  // namespace

TEST_F(ChangeNoticeTest, ResizingReachesStretchedChildrenOnly) {
  auto* canvas = Ui("canvas");
  canvas->SetSizeDelta({800, 600});
  auto* stretched = Ui("stretched", canvas);
  // Anchors at opposite corners with a zero size delta make the rectangle exactly as large as its
  // parent.
  stretched->SetAnchorMin({0, 0});
  stretched->SetAnchorMax({1, 1});
  stretched->SetSizeDelta({0, 0});
  auto* fixed = Ui("fixed", canvas);
  auto* inner = Ui("inner", stretched);
  inner->SetAnchorMin({0, 0});
  inner->SetAnchorMax({0.5f, 1});
  inner->SetSizeDelta({0, 0});
  Take();

  canvas->SetSizeDelta({1000, 600});
  // Parents come before their children. "fixed" is missing because its anchors coincide, so its
  // size does not depend on the canvas.
  EXPECT_EQ(Take(), (Notices{"canvas.dimensions", "stretched.dimensions", "inner.dimensions"}));
  // Half of the 1000 wide canvas is 500, and the centred pivot puts the corner at -250, -300.
  EXPECT_EQ(inner->rect(), (Rect{-250, -300, 500, 600}));
  EXPECT_EQ(fixed->rect(), (Rect{-50, -50, 100, 100}));

  struct Case {
    const char* what;
    std::function<void()> change;
    Notices expected;
  };
  // The cases run in order on one tree, each starting from what the one before left.
  const Case cases[] = {
      {"same size again",
       [&] {
         canvas->SetSizeDelta({1000, 600});
       },
       {}},
      {"position only",
       [&] {
         canvas->SetAnchoredPosition({5, 5});
       },
       {}},
      {"pivot only",
       [&] {
         canvas->SetPivot({0, 0});
       },
       {}},
      {"width of a fixed child",
       [&] {
         fixed->SetSizeDelta({10, 100});
       },
       {"fixed.dimensions"}},
      {"anchors of a stretched child",
       [&] {
         // "stretched" shrinks from 1000 to 500 wide, which takes "inner" from 500 to 250.
         stretched->SetAnchorMax({0.5f, 1});
       },
       {"stretched.dimensions", "inner.dimensions"}},
      {"inset from an edge",
       [&] { fixed->SetInsetAndSizeFromParentEdge(UiRect::Edge::Left, 0, 30); },
       {"fixed.dimensions"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(ChangeNoticeTest, ReparentingTellsTheSubtreeAndBothParents) {
  auto* a = Ui("a");
  auto* b = Ui("b");
  auto* item = Ui("item", a);
  Ui("leaf", item);
  Take();

  item->SetParent(b);
  // The moved subtree hears first, then the old parent, then the new one. No sizes change, so no
  // dimension notices come.
  EXPECT_EQ(Take(), (Notices{"item.parent", "leaf.parent", "a.children", "b.children"}));
  item->SetParent(b);  // where it is already
  EXPECT_TRUE(Take().empty());

  auto* other = Ui("other", b);
  Take();
  // "item" is at 0 and "other" at 1, so this swaps them. It also puts "other" at 0, which is why
  // the next call changes nothing.
  item->SetSiblingIndex(1);
  EXPECT_EQ(Take(), (Notices{"b.children"}));
  other->SetSiblingIndex(0);  // already there
  EXPECT_TRUE(Take().empty());

  Object::DestroyImmediate(other->sceneObject());
  EXPECT_EQ(Take(), (Notices{"b.children"}));
}

TEST_F(ChangeNoticeTest, ReparentingUnderAnotherRectangleResizesStretchedOnes) {
  auto* small = Ui("small");
  small->SetSizeDelta({100, 100});
  auto* big = Ui("big");
  big->SetSizeDelta({400, 400});
  auto* fill = Ui("fill", small);
  fill->SetAnchorMin({0, 0});
  fill->SetAnchorMax({1, 1});
  fill->SetSizeDelta({0, 0});
  Take();
  // Passing false keeps the anchors and size delta rather than the world placement, so "fill"
  // grows from 100 to 400 with its new parent.
  fill->SetParent(big, false);
  EXPECT_EQ(Take(), (Notices{"fill.parent", "fill.dimensions", "small.children", "big.children"}));
  EXPECT_EQ(fill->rect().size(), (Vector2{400, 400}));
}

TEST_F(ChangeNoticeTest, InactiveAndDisabledComponentsHearNothing) {
  auto* canvas = Ui("canvas");
  auto* child = Ui("child", canvas);
  child->SetAnchorMin({0, 0});
  child->SetAnchorMax({1, 1});
  child->sceneObject()->SetActive(false);
  canvas->GetComponent<Listener>()->SetEnabled(false);
  Take();
  canvas->SetSizeDelta({10, 10});
  EXPECT_TRUE(Take().empty());
  // The size delta was left at its default of 100, so the stretched child measures 10 + 100 on
  // each axis.
  EXPECT_EQ(child->rect().size(), (Vector2{110, 110}));  // laid out all the same
}

TEST_F(ChangeNoticeTest, ListenerThatDestroysTheTreeEndsTheWalkSafely) {
  auto* canvas = Ui("canvas");
  auto* child = Ui("child", canvas);
  child->SetAnchorMin({0, 0});
  child->SetAnchorMax({1, 1});
  struct Destroyer : Behaviour {
    SceneObject* victim = nullptr;
    void OnDimensionsChanged() override { Object::DestroyImmediate(victim); }
  };
  // Added after the canvas's Listener, which still records its notice before the tree goes.
  canvas->sceneObject()->AddComponent<Destroyer>()->victim = canvas->sceneObject();
  Ref<SceneObject> childRef = child->sceneObject();
  Take();
  canvas->SetSizeDelta({10, 10});
  // The reference reads as empty once its object is destroyed. The raw pointers `canvas` and
  // `child` must not be used from here on.
  EXPECT_FALSE(childRef);
  EXPECT_EQ(Take(), (Notices{"canvas.dimensions"}));  // the child went before its turn
}

TEST_F(ChangeNoticeTest, WorldPlacementIsCachedUntilSomethingAboveChanges) {
  auto* root = SceneObject::Create("root")->transform();
  auto* mid = SceneObject::Create("mid")->transform();
  auto* leaf = SceneObject::Create("leaf")->transform();
  mid->SetParent(root, false);
  leaf->SetParent(mid, false);
  leaf->SetLocalPosition({1, 0, 0});
  EXPECT_EQ(leaf->position(), (Vector3{1, 0, 0}));
  EXPECT_FALSE(leaf->worldDirty());
  // Reading the leaf's position also brought everything above it up to date.
  EXPECT_FALSE(root->worldDirty());

  leaf->SetLocalPosition({1, 0, 0});  // same value: nothing to redo
  EXPECT_FALSE(leaf->worldDirty());

  root->SetLocalPosition({10, 0, 0});
  EXPECT_TRUE(mid->worldDirty());
  EXPECT_TRUE(leaf->worldDirty());
  EXPECT_EQ(leaf->position(), (Vector3{11, 0, 0}));
  EXPECT_FALSE(mid->worldDirty());

  mid->SetLocalScale({2, 2, 2});
  // A change marks the transform and what lies below it, not its parent.
  EXPECT_FALSE(root->worldDirty());
  // The leaf's local offset of 1 is doubled by the scale of "mid" and added to the root's 10.
  EXPECT_EQ(leaf->position(), (Vector3{12, 0, 0}));
  EXPECT_EQ(leaf->lossyScale(), (Vector3{2, 2, 2}));

  // Reparenting keeps the world placement by default, and the new parent's
  // placement counts from then on.
  auto* other = SceneObject::Create("other")->transform();
  other->SetLocalPosition({0, 5, 0});
  leaf->SetParent(other);
  // Keeping the world placement makes the leaf sit 5 below "other", so raising "other" by 1 lifts
  // the leaf to y = 1.
  ExpectNear(leaf->position(), {12, 0, 0});
  other->SetLocalPosition({0, 6, 0});
  ExpectNear(leaf->position(), {12, 1, 0});
}

TEST_F(ChangeNoticeTest, UiRectPositionFollowsItsParentsRectangle) {
  auto* canvas = Ui("canvas");
  canvas->SetSizeDelta({200, 100});
  auto* corner = Ui("corner", canvas);
  corner->SetAnchorMin({1, 1});
  corner->SetAnchorMax({1, 1});
  // Both anchors sit at the parent's upper right corner, which is half of 200 by 100 away from the
  // centred pivot.
  EXPECT_EQ(corner->position(), (Vector3{100, 50, 0}));
  canvas->SetSizeDelta({400, 100});
  EXPECT_EQ(corner->position(), (Vector3{200, 50, 0}));
  canvas->SetPivot({0, 0});
  // With the pivot at the lower left, the canvas's rectangle runs from 0, 0 to 400, 100, and the
  // corner moves with it although its own values are unchanged.
  EXPECT_EQ(corner->position(), (Vector3{400, 100, 0}));
}
