// A value-changed listener that destroys the scroll view's object at once:
// the view's frame ends without touching what is gone (run under ASan).
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"
#include "tall_content.h"

using namespace engine;

namespace {

class ScrollViewDestroyedTest : public testsupport::PlayerTest {};

TEST_F(ScrollViewDestroyedTest, AListenerMayDestroyTheViewsObject) {
  SceneObject* list = SceneObject::Create("List", true);
  list->uiRect()->SetSizeDelta({400, 800});
  auto* view = list->AddComponent<ScrollView>();
  UiRect* content = controlstest::AddTallContent(view, 4000);
  int reports = 0;
  view->onValueChanged.AddListener([&](Vector2) {
    ++reports;
    Object::DestroyImmediate(list);
  });
  Step();
  const Ref<SceneObject> alive(list);
  content->SetAnchoredPosition({0, 100});
  Step();
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(alive.Get());
  Step();
}

}  // namespace
