// Which masks clip an object: enabled ones above it, a Mask only with a
// graphic; points are inside the clipping where every mask covers them.
#include "engine/ui/graphics/mask.h"

#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

class MaskTest : public testsupport::PlatformTest {  // a 1920x1080 overlay
 protected:
  SceneObject* Make(const char* name, SceneObject* parent, Vector2 position, Vector2 size) {
    auto* go = SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->uiRect()->SetAnchoredPosition(position);
    go->uiRect()->SetSizeDelta(size);
    return go;
  }
};

}  // namespace

TEST_F(MaskTest, EnabledMasksAboveClipAndNestedOnesOverlap) {
  auto* canvas = SceneObject::Create("canvas", true);
  canvas->AddComponent<Canvas>();
  auto* view = Make("view", canvas, {0, 0}, {200, 100});
  auto* viewMask = view->AddComponent<RectMask>();
  auto* window = Make("window", view, {100, 0}, {200, 100});  // overlaps the view's right half
  auto* windowMask = window->AddComponent<Mask>();
  auto* item = Make("item", window, {0, 0}, {10, 10});
  item->AddComponent<Image>();
  Step();

  EXPECT_EQ(ClippingRectsOf(*item).size(), 1u);  // a Mask without a graphic clips nothing
  window->AddComponent<Image>();
  EXPECT_EQ(ClippingRectsOf(*item), (std::vector<const UiRect*>{window->uiRect(), view->uiRect()}));
  EXPECT_TRUE(ClippingRectsOf(*view).empty());  // not by its own mask

  EXPECT_TRUE(IsInsideClipping(*item, {1010, 540}, nullptr));
  EXPECT_FALSE(IsInsideClipping(*item, {930, 540}, nullptr));   // in the view, left of the window
  EXPECT_FALSE(IsInsideClipping(*item, {1090, 540}, nullptr));  // in the window, right of the view
  viewMask->SetEnabled(false);
  EXPECT_TRUE(IsInsideClipping(*item, {1090, 540}, nullptr));

  EXPECT_TRUE(IsDrawnGraphic(*window));
  windowMask->SetShowMaskGraphic(false);
  EXPECT_FALSE(IsDrawnGraphic(*window));
  windowMask->SetEnabled(false);
  EXPECT_TRUE(IsDrawnGraphic(*window));
  EXPECT_TRUE(ClippingRectsOf(*item).empty());
}
