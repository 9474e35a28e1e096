#pragma once
// A 400x200 horizontal strip "Strip" at (100, 100) on the 1920x1080 screen:
// a ScrollView (horizontal only, no inertia, unrestricted, so a drag moves
// the content exactly as far as the finger and may pull it past either
// end) over a 2000 px wide content "Content", 1600 px of it hidden: the
// normalized position moves by 1/1600 per pixel. The shell's script face is
// in the Lua manager's state.
#include <cmath>
#include <string>

#include "../script_bound_fixture.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/events/input.h"
#include "engine/ui_rect.h"

namespace pagedtest {

inline constexpr float kHidden = 1600;
inline constexpr engine::Vector2 kCentre{300, 200};

class PagedStripTest : public scriptbound::ScriptBoundTest {
 protected:
  PagedStripTest() {
    strip = MakeBox(canvas, "Strip", 100, 100, 400, 200);
    scroll = strip->AddComponent<engine::ScrollView>();
    scroll->vertical = false;
    scroll->inertia = false;
    scroll->movementType = engine::ScrollView::MovementType::Unrestricted;
    engine::SceneObject* go = engine::SceneObject::Create("Content", true);
    go->transform()->SetParent(strip->transform(), false);
    content = go->uiRect();
    content->SetAnchorMin({0, 0});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({400 + kHidden, 0});
    scroll->content = content;
  }

  float Position() const { return scroll->horizontalNormalizedPosition(); }

  // A finger moves the normalized position by `by` and lifts: its first
  // moving frame (half the way) begins the drag, the second moves the
  // content, the third lifts it. Frames of `dt`.
  void DragPositionBy(float by, float dt = 0.1f) {
    const float finger = -by * kHidden * 2;
    engine::Input::InjectTouchBegan(0, kCentre);
    Step(dt);
    engine::Input::InjectTouchMoved(0, {kCentre.x + finger / 2, kCentre.y});
    Step(dt);
    engine::Input::InjectTouchMoved(0, {kCentre.x + finger, kCentre.y});
    Step(dt);
    engine::Input::InjectTouchEnded(0, {kCentre.x + finger, kCentre.y});
    Step(dt);
  }

  engine::SceneObject* strip = nullptr;
  engine::ScrollView* scroll = nullptr;
  engine::UiRect* content = nullptr;
};

}  // namespace pagedtest
