// The orthographic camera: screen and world points, its pixel rectangle on
// the screen or a render texture, layers it sees, and the camera list.
#include "engine/ui/camera.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/render_texture.h"
#include "near.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

using uitest::ExpectNear;

// A camera at (10, 5, -10) seeing 10 units high on a 1920x1080 screen:
// 108 pixels per unit.
class CameraTest : public testsupport::PlatformTest {
 protected:
  CameraTest() {
    eye = SceneObject::Create("Eye");
    eye->transform()->SetPosition({10, 5, -10});
    camera = eye->AddComponent<Camera>();
    // Half the height of the view: 5 above and 5 below the centre make the 10 units.
    camera->orthographicSize = 5;
  }
  SceneObject* eye = nullptr;
  Camera* camera = nullptr;
};

TEST_F(CameraTest, ScreenAndWorldPointsAtAnOffset) {
  EXPECT_EQ(camera->pixelWidth(), 1920);
  EXPECT_EQ(camera->pixelHeight(), 1080);
  EXPECT_NEAR(camera->aspect(), 16.f / 9.f, 1e-6f);
  struct Case {
    Vector3 screen, world;
  };
  // The third screen value is the distance in front of the camera, so 10 from z = -10 lands on z =
  // 0 and 25 on z = 15. Pixel (1068, 648) is 108 right of and above the centre (960, 540), one
  // unit each way, giving (11, 6). The left edge is 960 / 108 = 80/9 units from the centre.
  const Case cases[] = {
      {{960, 540, 10}, {10, 5, 0}},          {{1068, 648, 10}, {11, 6, 0}},
      {{0, 0, 10}, {10 - 80.f / 9.f, 0, 0}}, {{1920, 1080, 10}, {10 + 80.f / 9.f, 10, 0}},
      {{960, 540, 0}, {10, 5, -10}},         {{852, 594, 25}, {9, 5.5f, 15}},
  };
  for (const auto& c : cases) {
    const std::string what = ToString(c.screen);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, what);
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, what);
  }
  // The object's scale does not widen the view.
  eye->transform()->SetLocalScale({3, 3, 3});
  ExpectNear(camera->ScreenToWorldPoint({1068, 648, 10}), {11, 6, 0});
}

TEST_F(CameraTest, ARotatedCameraTurnsItsScreenAxes) {
  eye->transform()->SetEulerAngles({0, 0, 90});  // screen right is world up
  // 108 pixels to the right now move one unit up in the world, and 108 pixels up move one unit
  // towards -x.
  ExpectNear(camera->ScreenToWorldPoint({1068, 540, 10}), {10, 6, 0});
  ExpectNear(camera->ScreenToWorldPoint({960, 648, 10}), {9, 5, 0});
  ExpectNear(camera->WorldToScreenPoint({9, 5, 0}), {960, 648, 10});
  eye->transform()->SetEulerAngles({0, 180, 0});  // looking back along -z
  ExpectNear(camera->forward(), {0, 0, -1});
  // Ten units ahead of z = -10 is now z = -20, and screen right points to -x, so the pixel 108 to
  // the right maps to x = 9.
  ExpectNear(camera->WorldToScreenPoint({10, 5, -20}), {960, 540, 10});
  ExpectNear(camera->ScreenToWorldPoint({1068, 540, 10}), {9, 5, -20});
}

TEST_F(CameraTest, ViewportRectAndRenderTextureSetThePixels) {
  // The right half of the screen: its pixels start at x = 960 and its centre is at 1440. Viewport
  // points are relative to this rectangle, so x = 1440 gives (1440 - 960) / 960 = 0.5 and y = 270
  // gives 270 / 1080 = 0.25.
  camera->rect = {0.5f, 0, 0.5f, 1};
  EXPECT_EQ(camera->pixelRect(), (Rect{960, 0, 960, 1080}));
  ExpectNear(camera->ScreenToWorldPoint({1440, 540, 10}), {10, 5, 0});
  ExpectNear(camera->ScreenToViewportPoint({1440, 270, 1}), {0.5f, 0.25f, 1});
  ExpectNear(camera->ViewportToScreenPoint({1, 1, 0}), {1920, 1080, 0});

  auto texture = RenderTexture::Create(512, 256, "Boss");
  camera->rect = {0, 0, 1, 1};
  camera->SetTargetTexture(texture);
  EXPECT_EQ(camera->targetTexture(), texture.get());
  EXPECT_EQ(texture->camera(), camera);
  EXPECT_EQ(camera->pixelWidth(), 512);
  EXPECT_EQ(camera->pixelHeight(), 256);
  EXPECT_EQ(camera->aspect(), 2.f);
  // The texture's 256 rows now show the same 10 units, so a unit is 25.6 pixels and the centre is
  // (256, 128).
  ExpectNear(camera->WorldToScreenPoint({11, 6, 0}), {256 + 25.6f, 128 + 25.6f, 10});

  // Another camera taking the texture takes it over; none is a screen camera again.
  Camera* other = SceneObject::Create("Other")->AddComponent<Camera>();
  other->SetTargetTexture(texture);
  EXPECT_EQ(texture->camera(), other);
  // This camera lost the texture to the other one, so letting go of it must not clear the other's
  // link.
  camera->SetTargetTexture(nullptr);
  EXPECT_EQ(texture->camera(), other);
  EXPECT_EQ(camera->pixelWidth(), 1920);
  // The test still holds the texture after its camera is destroyed, so the link has to be reset or
  // it would point at a dead object.
  Object::DestroyImmediate(other->sceneObject());
  EXPECT_EQ(texture->camera(), nullptr);
  // A size below 1 is raised to 1.
  EXPECT_EQ(RenderTexture(0, -5).width(), 1);
}

TEST_F(CameraTest, CullingMaskChoosesTheLayers) {
  SceneObject* onFive = SceneObject::Create("Five");
  onFive->layer = 5;
  EXPECT_TRUE(camera->SeesLayer(0));
  EXPECT_TRUE(camera->SeesLayer(31));
  EXPECT_TRUE(camera->Sees(*onFive));
  // One bit for each layer: with only bit 5 set, layer 5 is seen and layer 0 is not.
  camera->cullingMask = 1 << 5;
  EXPECT_TRUE(camera->Sees(*onFive));
  EXPECT_FALSE(camera->SeesLayer(0));
  // Shifting an int by a negative count or by 32 and more is undefined in C++, so a layer outside
  // 0 to 31 must be turned down before its bit is tested.
  for (int bad : {-1, 32, 100}) EXPECT_FALSE(camera->SeesLayer(bad)) << bad;
  camera->cullingMask = 0;
  EXPECT_FALSE(camera->Sees(*onFive));
}

TEST_F(CameraTest, CamerasListInDepthOrderAndMainIsTagged) {
  // The fixture's camera exists already but has no tag, so there is no main camera yet.
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* ui = SceneObject::Create("Ui")->AddComponent<Camera>();
  ui->depth = 10;
  Camera* back = SceneObject::Create("Back")->AddComponent<Camera>();
  back->depth = -1;
  // Lowest depth first. The cameras were created as camera, ui, back, so the list can't simply
  // follow the order of creation.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{back, camera, ui}));
  ui->sceneObject()->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), ui);
  // The tag alone is not enough: a disabled camera is no longer main. Below, deactivating an
  // object takes its camera off the list as well, which leaves only the fixture's.
  ui->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  back->sceneObject()->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{camera}));
}

}  // namespace

// Render texture prototypes as assets: a size and a format.
TEST(RenderTextureAsset, ReadsItsSizeAndFormatOrSaysWhatIsWrong) {
  struct Case {
    const char* json;
    int width, height;
    RenderTexture::Format format;
    const char* error;  // null: read
  };
  // An empty object is valid and gives 256 by 256 in ARGB32. In the failing rows the sizes and the
  // format are placeholders that are not compared.
  const Case cases[] = {
      {R"({})", 256, 256, RenderTexture::Format::ARGB32, nullptr},
      {R"({"width": 64, "height": 32, "format": "RGB24"})", 64, 32, RenderTexture::Format::RGB24, nullptr},
      {R"({"width": 0})", 0, 0, {}, "\"width\" must be a whole number from 1 to 16384"},
      {R"({"height": 1.5})", 0, 0, {}, "\"height\" must be a whole number from 1 to 16384"},
      {R"({"format": "RGBA64"})", 0, 0, {}, "\"format\" must be \"ARGB32\" or \"RGB24\", got \"RGBA64\""},
      {R"([1, 2])", 0, 0, {}, "a render texture is a JSON object"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto texture = RenderTexture::FromJson("proto", c.json, &error);
    // Bad input gives a null texture together with a message. The message is compared in full, so
    // rewording one in the reader means changing it here too.
    if (c.error) {
      EXPECT_EQ(texture, nullptr) << c.json;
      EXPECT_EQ(error, c.error) << c.json;
      continue;
    }
    ASSERT_NE(texture, nullptr) << c.json << ": " << error;
    EXPECT_EQ(texture->name, "proto");
    EXPECT_EQ(texture->width(), c.width);
    EXPECT_EQ(texture->height(), c.height);
    EXPECT_EQ(texture->format, c.format);
  }
}
