// What a playing clip writes: each property on the object its path names,
// with values not animated left as they were.
#include "engine/ui/animation/clip_pose.h"

#include <gtest/gtest.h>

#include <string>

#include "clip_test_support.h"
#include "engine/scene_object.h"
#include "engine/ui/animation/clip_player.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;
using cliptest::Line;
using T = CurveProperty::Target;

namespace {

// The tree the tests animate: Boss holds Arm, and Arm holds Hand, which has the image, and Flag.
// Clip paths start below the root, so "" names Boss itself and "Arm/Hand" the object with the
// image.
class ClipPoseTest : public testsupport::PlayerTest {
 protected:
  void SetUp() override {
    cliptest::RegisterListener();
    root = SceneObject::Create("Boss", true);
    arm = Child(root, "Arm");
    hand = Child(arm, "Hand");
    image = hand->AddComponent<Image>();
    // Four different channel values, none of them a curve's result, so a check can tell which
    // channels were written and which were left alone.
    image->SetColor(Color{0.2f, 0.4f, 0.6f, 0.8f});
    flag = Child(arm, "Flag");
  }
  static SceneObject* Child(SceneObject* parent, const char* name) {
    SceneObject* go = SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  SceneObject* root = nullptr;
  SceneObject* arm = nullptr;
  SceneObject* hand = nullptr;
  SceneObject* flag = nullptr;
  Image* image = nullptr;
};

TEST_F(ClipPoseTest, EachPropertyReachesTheObjectItsPathNames) {
  auto clip = cliptest::MakeClip("Wave", 1, AnimationClip::WrapMode::Once);
  clip->SetCurve("", {T::Scale, 1}, Line(1, 3, 1));
  clip->SetCurve("Arm", {T::Position, 0}, Line(0, 100, 1));
  clip->SetCurve("Arm", {T::Position, 2}, Line(0, -4, 1));
  clip->SetCurve("Arm/Hand", {T::Rotation, 2}, Line(0, 90, 1));
  clip->SetCurve("Arm/Hand", {T::AnchoredPosition, 1}, Line(0, 20, 1));
  clip->SetCurve("Arm/Hand", {T::Color, 0}, Line(0, 1, 1));
  clip->SetCurve("Arm/Hand", {T::Alpha, 0}, Line(1, 0, 1));
  // Constant interpolation holds a key's value until the next key: 1 before 0.5 and 0 from 0.5 on.
  // The pose at 0.5 therefore hides the flag and the one at 0.25 shows it.
  clip->SetCurve("Arm/Flag", {T::Active, 0},
                 AnimationCurve({{0, 1}, {0.5f, 0}}, AnimationCurve::Interpolation::Constant));
  clip->SetCurve("Arm/Missing", {T::Position, 0}, Line(0, 1, 1));  // skipped
  // No curve drives the anchored x, so this 7 must survive while y is written.
  hand->uiRect()->SetAnchoredPosition({7, 0});

  // Half way along one-second lines: scale y is 1 + 2 * 0.5 = 2, Arm's x is 50 and its z -2, the
  // rotation 45, the anchored y 10, red and alpha 0.5. Green and blue keep 0.4 and 0.6.
  ASSERT_TRUE(ApplyClipPose(*clip, *root, 0.5f));
  EXPECT_EQ(root->transform()->localScale(), (Vector3{1, 2, 1}));
  EXPECT_EQ(arm->transform()->localPosition(), (Vector3{50, 0, -2}));
  EXPECT_NEAR(hand->transform()->localEulerAngles().z, 45, 1e-3f);
  EXPECT_EQ(hand->uiRect()->anchoredPosition(), (Vector2{7, 10}));
  EXPECT_EQ(image->color(), (Color{0.5f, 0.4f, 0.6f, 0.5f}));
  EXPECT_FALSE(flag->activeSelf());
  EXPECT_TRUE(image->verticesDirty());

  ASSERT_TRUE(ApplyClipPose(*clip, *root, 0.25f));
  EXPECT_TRUE(flag->activeSelf());  // shown again: reaches inactive objects too
}

TEST_F(ClipPoseTest, APlayerWritesThePoseOfItsClipEachFrame) {
  auto clip = cliptest::MakeClip("Fade", 1, AnimationClip::WrapMode::HoldLast);
  clip->SetCurve("Arm/Hand", {T::Alpha, 0}, Line(1, 0, 1));
  auto* player = root->AddComponent<ClipPlayer>();
  player->SetClip(clip);
  player->Play();
  // The first frame after Play samples time 0 whatever its length, so alpha is still 1. The second
  // frame moves on by 0.25 and gives 1 - 0.25 = 0.75.
  Step(0.25f);
  EXPECT_FLOAT_EQ(image->color().a, 1);
  Step(0.25f);
  EXPECT_FLOAT_EQ(image->color().a, 0.75f);
  EXPECT_FALSE(image->verticesDirty());  // rebuilt by the canvas update of the same frame
}

// A clip holding still must not keep the canvas rebuilding.
TEST_F(ClipPoseTest, APoseThatChangesNothingMarksNothingDirty) {
  auto clip = cliptest::MakeClip("Hold", 1, AnimationClip::WrapMode::HoldLast);
  clip->SetCurve("Arm/Hand", {T::Position, 1}, Line(0, 10, 1));
  clip->SetCurve("Arm/Hand", {T::Rotation, 2}, Line(0, 30, 1));
  clip->SetCurve("Arm/Hand", {T::Color, 3}, Line(0, 1, 1));
  // The end values differ from the starting ones (alpha goes from 0.8 to 1, for example), so this
  // first pose has to mark both the image and the transform.
  ASSERT_TRUE(ApplyClipPose(*clip, *root, 1));
  EXPECT_TRUE(image->verticesDirty());
  EXPECT_TRUE(hand->transform()->worldDirty());
  // Both marks must be gone before the pose is repeated, or the last two checks would see the old
  // ones. The rebuild phase clears the image's, and reading the matrix clears the transform's.
  CanvasRebuildQueue::Current()->RunPhase();
  (void)hand->transform()->localToWorldMatrix();
  ASSERT_FALSE(image->verticesDirty());
  ASSERT_FALSE(hand->transform()->worldDirty());

  ASSERT_TRUE(ApplyClipPose(*clip, *root, 1));
  EXPECT_FALSE(image->verticesDirty());
  EXPECT_FALSE(hand->transform()->worldDirty());
}

// A hook run by the pose may destroy the animated tree: the rest of the
// pose is not written and nothing reads the dead objects.
class Hide : public Behaviour {
  APPCRADLE_OBJECT(Hide, Behaviour)
 public:
  SceneObject* victim = nullptr;
  void OnDisable() override {
    // Runs in the middle of the pose, from inside the write that turned the object off. With no
    // victim set the hook does nothing.
    if (victim) Object::DestroyImmediate(victim);
  }
};

TEST_F(ClipPoseTest, AHookThatDestroysTheRootEndsThePose) {
  // The root is an ancestor of the flag and also carries the player, so the hook destroys the
  // hooked object, the tree and the component playing the clip.
  flag->AddComponent<Hide>()->victim = root;
  auto clip = cliptest::MakeClip("Hide", 1, AnimationClip::WrapMode::Once);
  // A single key of 0 turns the flag off at whatever time is sampled, so the first frame of
  // playback already triggers the hook.
  clip->SetCurve("Arm/Flag", {T::Active, 0}, AnimationCurve({{0, 0}}));
  auto* player = root->AddComponent<ClipPlayer>();
  player->SetClip(clip);
  player->Play();
  // A Ref reads as false once its object is destroyed, while the raw root pointer would dangle.
  Ref<SceneObject> alive(root);
  Step(0.1f);
  EXPECT_FALSE(alive);
  // One more frame with the tree gone: updating must go on without the destroyed player.
  Step(0.1f);
}

}  // namespace
