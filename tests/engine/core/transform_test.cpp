// Transform hierarchy maths and the UiRect layout rules.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;
using TransformTest = testsupport::PlayerTest;

namespace {
// Checks the position, rotation and scale arithmetic of parented transforms, then the way a UiRect
// turns anchors, pivot, offsets and size delta into a rectangle and a local position. The
// ExpectNear overloads compare by component within 1e-4, since rotation and scaling leave rounding
// errors. The layout tests build a canvas with UiChild, give it a size first and then hang
// children on it, because a child's anchors are fractions of the parent's rectangle.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}
void ExpectNear(Vector2 a, Vector2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
}
// Passing true to Create gives the object a UiRect in place of a plain Transform. With a null
// parent it stays a root, which is how the tests make a canvas. Parenting with false keeps the
// local values as they are.
UiRect* UiChild(UiRect* parent, const char* name) {
  auto* go = SceneObject::Create(name, true);
  if (parent) go->transform()->SetParent(parent, false);
  return go->uiRect();
}
}  // namespace

TEST_F(TransformTest, WorldPositionComposesParentChain) {
  auto* parent = SceneObject::Create("p")->transform();
  auto* child = SceneObject::Create("c")->transform();
  child->SetParent(parent, false);
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalScale({2, 2, 2});
  parent->SetLocalEulerAngles({0, 0, 90});
  // Scale applies first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns 90
  // degrees about z to (0, 2, 0), and moves by (10, 0, 0) to (10, 2, 0).
  child->SetLocalPosition({1, 0, 0});
  ExpectNear(child->position(), {10, 2, 0});
  ExpectNear(child->eulerAngles(), {0, 0, 90});
  ExpectNear(child->lossyScale(), {2, 2, 2});
  ExpectNear(child->InverseTransformPoint(child->position()), {0, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOnRequest) {
  auto* parent = SceneObject::Create("p")->transform();
  parent->SetLocalPosition({5, 5, 0});
  parent->SetLocalScale({2, 2, 1});
  auto* a = SceneObject::Create("a")->transform();
  a->SetLocalPosition({7, 9, 0});
  // Keeping the world placement means undoing the parent's transform: (7 - 5) / 2 = 1 and (9 - 5)
  // / 2 = 2 for the position, and 1 / 2 = 0.5 for the x and y scale.
  a->SetParent(parent, true);
  ExpectNear(a->position(), {7, 9, 0});
  ExpectNear(a->localPosition(), {1, 2, 0});
  ExpectNear(a->localScale(), {0.5f, 0.5f, 1});

  auto* b = SceneObject::Create("b")->transform();
  b->SetLocalPosition({7, 9, 0});
  // With false the local numbers stay and the world position changes instead.
  b->SetParent(parent, false);
  ExpectNear(b->localPosition(), {7, 9, 0});
}

TEST_F(TransformTest, SiblingOrderAndCycles) {
  auto* parent = SceneObject::Create("p")->transform();
  std::vector<Transform*> kids;
  for (const char* n : {"a", "b", "c"}) {
    kids.push_back(SceneObject::Create(n)->transform());
    kids.back()->SetParent(parent);
  }
  // The order becomes c, a, b, so a moves from index 0 to 1.
  kids[2]->SetAsFirstSibling();
  EXPECT_EQ(parent->GetChild(0), kids[2]);
  EXPECT_EQ(kids[0]->GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place, here 2.
  kids[2]->SetSiblingIndex(99);
  EXPECT_EQ(parent->GetChild(2), kids[2]);
  parent->SetParent(kids[0]);  // would make a cycle: refused
  EXPECT_EQ(parent->parent(), nullptr);
  EXPECT_EQ(parent->childCount(), 3);
}

TEST_F(TransformTest, RectSizeFollowsAnchors) {
  auto* canvas = UiChild(nullptr, "Canvas");
  canvas->SetSizeDelta({1920, 1080});
  auto* panel = UiChild(canvas, "Panel");
  panel->SetAnchorMin({0, 0});
  panel->SetAnchorMax({1, 1});
  // With anchors on opposite corners the size delta is added to the parent's size: 1920 - 20 =
  // 1900 and 1080 - 40 = 1040. The centred pivot puts the rectangle's origin at minus half of
  // each, (-950, -520).
  panel->SetSizeDelta({-20, -40});
  EXPECT_EQ(panel->rect(), (Rect{-950, -520, 1900, 1040}));

  // Offsets are measured from the anchor corners, so the width is 1920 - 10 - 30 = 1880 and the
  // height 1080 - 20 - 40 = 1020.
  panel->SetOffsetMin({10, 20});
  panel->SetOffsetMax({-30, -40});
  EXPECT_EQ(panel->rect().width, 1880);
  EXPECT_EQ(panel->rect().height, 1020);
  ExpectNear(panel->offsetMin(), {10, 20});
  ExpectNear(panel->offsetMax(), {-30, -40});
}

TEST_F(TransformTest, AnchoredPositionMapsToLocalPosition) {
  auto* canvas = UiChild(nullptr, "Canvas");
  canvas->SetSizeDelta({800, 600});
  auto* item = UiChild(canvas, "Item");
  item->SetAnchorMin({0, 1});  // top-left corner
  item->SetAnchorMax({0, 1});
  item->SetPivot({0, 1});
  item->SetSizeDelta({100, 50});
  // The canvas is centred on its pivot, so its top-left corner is at (-400, 300). Adding (10, -20)
  // gives the local position (-390, 280).
  item->SetAnchoredPosition({10, -20});
  ExpectNear(item->localPosition(), {-390, 280, 0});
  // The mapping also runs backwards: (0, 0) less the anchor point (-400, 300) is (400, -300). The
  // z value has no anchored counterpart and is kept.
  item->SetLocalPosition({0, 0, 5});
  ExpectNear(item->anchoredPosition(), {400, -300});
  EXPECT_EQ(item->localPosition().z, 5);
}

struct EdgeCase {
  UiRect::Edge edge;
  float inset, size;
  Vector2 anchor;  // both min and max on the edge's axis
  Vector2 anchoredPosition;
  Vector2 sizeDelta;
};

TEST_F(TransformTest, InsetAndSizeFromEachParentEdge) {
  using E = UiRect::Edge;
  // The pivot is central, so the anchored position is the inset plus half the size, pointing
  // inwards from the edge: 10 + 100 / 2 = 60 from the left and -60 from the right, 5 + 40 / 2 = 25
  // from the bottom and -25 from the top. The size delta on the other axis keeps its starting 80
  // or 50.
  const EdgeCase cases[] = {
      {E::Left, 10, 100, {0, 0.5f}, {60, 0}, {100, 50}},
      {E::Right, 10, 100, {1, 0.5f}, {-60, 0}, {100, 50}},
      {E::Bottom, 5, 40, {0.5f, 0}, {0, 25}, {80, 40}},
      {E::Top, 5, 40, {0.5f, 1}, {0, -25}, {80, 40}},
  };
  auto* canvas = UiChild(nullptr, "Canvas");
  canvas->SetSizeDelta({400, 300});
  for (const auto& c : cases) {
    auto* rt = UiChild(canvas, "x");
    rt->SetSizeDelta({80, 50});
    if (c.edge == E::Left || c.edge == E::Right) rt->SetSizeDelta({80, 50});
    else rt->SetSizeDelta({80, 50});
    rt->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
    const bool vertical = c.edge == E::Top || c.edge == E::Bottom;
    EXPECT_EQ(vertical ? rt->anchorMin().y : rt->anchorMin().x, vertical ? c.anchor.y : c.anchor.x);
    EXPECT_EQ(vertical ? rt->anchorMax().y : rt->anchorMax().x, vertical ? c.anchor.y : c.anchor.x);
    ExpectNear(rt->anchoredPosition(), c.anchoredPosition);
    ExpectNear(rt->sizeDelta(), c.sizeDelta);
  }
}

TEST_F(TransformTest, SizeWithCurrentAnchorsAndWorldCorners) {
  auto* canvas = UiChild(nullptr, "Canvas");
  canvas->SetSizeDelta({400, 300});
  auto* rt = UiChild(canvas, "x");
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0.5f, 1});
  // The anchors span 200 by 300 of the canvas. To reach 250 by 100 the size delta has to make up
  // the difference, so the anchors must be set before this call.
  rt->SetSizeWithCurrentAnchors(UiRect::Axis::Horizontal, 250);
  rt->SetSizeWithCurrentAnchors(UiRect::Axis::Vertical, 100);
  EXPECT_EQ(rt->rect().width, 250);
  EXPECT_EQ(rt->rect().height, 100);
  Vector3 corners[4];
  canvas->SetLocalPosition({1000, 0, 0});
  // The corners start at the bottom left, and index 2 is the top right. They are in world space,
  // so the canvas's shift of 1000 is included.
  rt->GetWorldCorners(corners);
  // anchor box centre is (-100, 0) in the canvas; the pivot sits there
  ExpectNear(corners[0], {1000 - 100 - 125, -50, 0});
  ExpectNear(corners[2], {1000 - 100 + 125, 50, 0});
}
