// A scrollbar's value, size and steps, and where its handle sits for each
// direction.
#include "engine/ui/controls/scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/scene_object.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Checks a scrollbar through its setters alone, with no input and no frame stepped, so each value,
// report and handle anchor has to be right as soon as the setter returns. The fixture binds a
// child handle first and adds its listener last, which keeps anything reported during setup out of
// the recorded list.
class ScrollbarTest : public testsupport::PlayerTest {
 protected:
  ScrollbarTest() {
    SceneObject* go = SceneObject::Create("Bar", true);
    SceneObject* h = SceneObject::Create("Handle", true);
    h->transform()->SetParent(go->transform(), false);
    handle = h->uiRect();
    bar = go->AddComponent<Scrollbar>();
    bar->SetHandleRect(handle);
    bar->onValueChanged.AddListener([this](float v) { seen.push_back(v); });
  }
  Scrollbar* bar = nullptr;
  UiRect* handle = nullptr;
  std::vector<float> seen;
};

TEST_F(ScrollbarTest, TheValueStaysInRangeSnapsToStepsAndReportsChanges) {
  bar->SetValue(0.3f);
  bar->SetValue(0.3f);  // unchanged
  bar->SetValue(7);
  bar->SetValue(std::numeric_limits<float>::quiet_NaN());  // reads as 0
  EXPECT_EQ(seen, (std::vector<float>{0.3f, 1, 0}));
  // The bar is at 0, already one of the stops, so this adds no report.
  bar->SetNumberOfSteps(5);  // stops at 0, 0.25, ... 1
  bar->SetValue(0.3f);
  EXPECT_FLOAT_EQ(bar->value(), 0.25f);
  // Stops are 1 / (5 - 1) apart; 0.4 is 0.1 from 0.5 and 0.15 from 0.25, so it goes up.
  bar->SetValue(0.4f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  // Still snapped, from 0.9 to 1, but missing from the list below.
  bar->SetValueQuietly(0.9f);
  EXPECT_FLOAT_EQ(bar->value(), 1);
  EXPECT_EQ(seen, (std::vector<float>{0.3f, 1, 0, 0.25f, 0.5f}));
  bar->SetSize(1.5f);
  EXPECT_EQ(bar->size(), 1);
  bar->SetSize(-1);
  EXPECT_EQ(bar->size(), 0);
}

TEST_F(ScrollbarTest, TheHandleSitsAtTheValueAlongTheDirection) {
  struct Case {
    Scrollbar::Direction direction;
    Vector2 anchorMin, anchorMax;
  };
  // Value 0.25, size 0.2: the handle starts a quarter of the free 0.8 in.
  const Case cases[] = {
      {Scrollbar::Direction::LeftToRight, {0.2f, 0}, {0.4f, 1}},
      {Scrollbar::Direction::RightToLeft, {0.6f, 0}, {0.8f, 1}},
      {Scrollbar::Direction::BottomToTop, {0, 0.2f}, {1, 0.4f}},
      {Scrollbar::Direction::TopToBottom, {0, 0.6f}, {1, 0.8f}},
  };
  // The handle runs from 0.25 * 0.8 = 0.2 to 0.4 along the track. Reversed directions mirror that
  // to 0.6 and 0.8, and the other axis stays fully stretched.
  bar->SetSize(0.2f);
  bar->SetValue(0.25f);
  for (const Case& c : cases) {
    // Value and size are not set again, so changing the direction must itself move the handle.
    bar->SetDirection(c.direction);
    EXPECT_NEAR(handle->anchorMin().x, c.anchorMin.x, 1e-5f) << static_cast<int>(c.direction);
    EXPECT_NEAR(handle->anchorMin().y, c.anchorMin.y, 1e-5f) << static_cast<int>(c.direction);
    EXPECT_NEAR(handle->anchorMax().x, c.anchorMax.x, 1e-5f) << static_cast<int>(c.direction);
    EXPECT_NEAR(handle->anchorMax().y, c.anchorMax.y, 1e-5f) << static_cast<int>(c.direction);
  }
}

}  // namespace
