// A boss rendered off-screen shows in the UI through its texture on a
// RawImage, in the pose its clip has reached.
#include <memory>

#include "boss_render_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "support/expect_png.h"

using namespace engine;

namespace {

constexpr const char* kExpected = "tests/shell/anim/expected";
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

class BossSnapshotTest : public bosstest::BossRenderTest {
 protected:
  BossSnapshotTest() {
    // A 640x320 picture frame at the screen's bottom-left corner.
    SceneObject* ui = SceneObject::Find("UI");
    SceneObject* frame = MakeBox(ui, "Frame", 0, 0, 640, 320);
    Object::DestroyImmediate(frame->GetComponent<Image>());
    frame->AddComponent<RawImage>();
    Run(R"(
      bosses:Init()
      bosses:InitBossTemplate("Bosses", "bosses/dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
      bosses:InitBossTemplate("MoreBosses", "golem.prefab", {x = 0, y = 0, width = 1, height = 1})
      SceneObject.Find("Frame"):GetComponent("RawImage").texture = bosses:GetTextureByName("dragon_01.prefab")
    )");
  }
};

// Screen pixels of the frame: the 64x32 texture, 10 screen pixels per texel,
// in a 1920x1080 picture rendered at a quarter of its size.
Rgba8 At(const Texture& picture, float x, float y) {
  return picture.GetPixel(static_cast<int>(x / 4), static_cast<int>(y / 4));
}

TEST_F(BossSnapshotTest, TheRawImageShowsTheBossAsItsClipMovesIt) {
  Step();
  auto before = Snapshot::Render(480, 270);
  ASSERT_TRUE(before);
  // The boss's canvas is 100x50 units, the camera sees 100x50: one texel is 1.5625 units.
  EXPECT_EQ(At(*before, 320, 160), kRed);    // the body in the middle
  EXPECT_EQ(At(*before, 110, 220), kGreen);  // the head at the left
  EXPECT_EQ(At(*before, 530, 220), kBlack);  // nothing yet at the right; RGB24 reads as opaque
  EXPECT_EQ(At(*before, 20, 20), kBlack);

  Run(R"(SceneObject.Find("dragon_01"):GetComponent("VHAniController"):playAnimation("idle"))");
  for (int i = 0; i < 12; ++i) Step(0.1f);  // the head has reached the right
  auto after = Snapshot::Render(480, 270);
  ASSERT_TRUE(after);
  EXPECT_EQ(At(*after, 110, 220), kBlack);
  EXPECT_EQ(At(*after, 530, 220), kGreen);
  EXPECT_EQ(At(*after, 320, 160), kRed);
  testsupport::ExpectMatchesPng(*after, kExpected, "boss_in_raw_image.png");
}

TEST_F(BossSnapshotTest, EachCameraSeesOnlyItsOwnBoss) {
  // The golem's body is blue; the dragon's texture shows none of it.
  Transform* golem = manager->cameraGroup.Get()->transform()->Find("golemNode/golem/Body");
  ASSERT_NE(golem, nullptr);
  golem->sceneObject()->GetComponent<Image>()->SetColor({0, 0, 1, 1});
  Run(R"(SceneObject.Find("Frame"):GetComponent("RawImage").texture = bosses:GetTextureByName("golem.prefab"))");
  Step();
  auto golemShot = Snapshot::Render(480, 270);
  ASSERT_TRUE(golemShot);
  EXPECT_EQ(At(*golemShot, 320, 160), (Rgba8{0, 0, 255, 255}));
  Run(R"(SceneObject.Find("Frame"):GetComponent("RawImage").texture = bosses:GetTextureByName("dragon_01.prefab"))");
  Step();
  auto dragonShot = Snapshot::Render(480, 270);
  ASSERT_TRUE(dragonShot);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) ASSERT_NE(dragonShot->GetPixel(x, y), (Rgba8{0, 0, 255, 255})) << x << "," << y;
}

}  // namespace
