#pragma once
// The content the scroll view tests move: `height` tall, as wide as the
// view, its top edge at the view's top edge.
#include "engine/scene_object.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui_rect.h"

namespace controlstest {

inline engine::UiRect* AddTallContent(engine::ScrollView* view, float height) {
  engine::SceneObject* go = engine::SceneObject::Create("Content", true);
  go->transform()->SetParent(view->transform(), false);
  engine::UiRect* content = go->uiRect();
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, height});
  view->content = content;
  return content;
}

}  // namespace controlstest
