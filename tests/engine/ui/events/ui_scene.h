#pragma once
// A 1920x1080 screen with overlay canvases and boxes placed in screen
// pixels, and a player's hands: touches and the mouse injected through
// Input, one frame stepped per change.
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/events/event_handlers.h"
#include "engine/ui/events/event_kind.h"
#include "engine/ui/events/input.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

namespace uitest {

// Writes "Name:Kind" for every event its object receives.
class Recorder : public engine::Behaviour,
                 public engine::PointerEnterHandler,
                 public engine::PointerExitHandler,
                 public engine::PointerDownHandler,
                 public engine::PointerUpHandler,
                 public engine::PointerClickHandler,
                 public engine::InitialisePotentialDragHandler,
                 public engine::BeginDragHandler,
                 public engine::DragHandler,
                 public engine::EndDragHandler,
                 public engine::DropHandler,
                 public engine::ScrollHandler,
                 public engine::SelectHandler,
                 public engine::DeselectHandler {
 public:
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  void OnPointerEnter(engine::PointerEvent&) override { Add(engine::EventKind::PointerEnter); }
  void OnPointerExit(engine::PointerEvent&) override { Add(engine::EventKind::PointerExit); }
  void OnPointerDown(engine::PointerEvent&) override { Add(engine::EventKind::PointerDown); }
  void OnPointerUp(engine::PointerEvent&) override { Add(engine::EventKind::PointerUp); }
  void OnPointerClick(engine::PointerEvent& e) override {
    Add(engine::EventKind::PointerClick);
    lastClickCount = e.clickCount;
  }
  void OnInitialisePotentialDrag(engine::PointerEvent&) override { Add(engine::EventKind::InitialisePotentialDrag); }
  void OnBeginDrag(engine::PointerEvent&) override { Add(engine::EventKind::BeginDrag); }
  void OnDrag(engine::PointerEvent&) override { Add(engine::EventKind::Drag); }
  void OnEndDrag(engine::PointerEvent&) override { Add(engine::EventKind::EndDrag); }
  void OnDrop(engine::PointerEvent&) override { Add(engine::EventKind::Drop); }
  void OnScroll(engine::PointerEvent&) override { Add(engine::EventKind::Scroll); }
  void OnSelect(engine::UiEvent&) override { Add(engine::EventKind::Select); }
  void OnDeselect(engine::UiEvent&) override { Add(engine::EventKind::Deselect); }
  int lastClickCount = 0;

 private:
  void Add(engine::EventKind kind) {
    log_->push_back(sceneObject()->name + ":" + std::string(engine::EventKindName(kind)));
  }
  std::vector<std::string>* log_;
};

class UiSceneTest : public testsupport::PlatformTest {
 protected:
  engine::Canvas* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0) {
    auto* go = engine::SceneObject::Create(name, true);
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->UpdateLayout();
    return canvas;
  }
  // A box with an image, x/y its bottom-left corner in screen pixels
  // (the parent chain must start at a canvas at scale 1).
  engine::SceneObject* MakeBox(engine::SceneObject* parent, const char* name, float x, float y, float w, float h) {
    auto* go = engine::SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<engine::Image>();
    Place(go, parent, x, y, w, h);
    return go;
  }
  static void Place(engine::SceneObject* go, engine::SceneObject* parent, float x, float y, float w, float h) {
    // Anchored at the parent's bottom-left corner, in screen pixels.
    const engine::Rect pr = parent->uiRect()->rect();
    const engine::Vector3 origin = parent->uiRect()->TransformPoint({pr.x, pr.y, 0});
    engine::UiRect* rect = go->uiRect();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x - origin.x, y - origin.y});
  }
  // A slider on a box (as MakeBox) with a fill area and a handle area
  // stretched over it, a 20 px handle.
  engine::Slider* MakeSlider(engine::SceneObject* parent, const char* name, float x, float y, float w, float h) {
    engine::SceneObject* go = MakeBox(parent, name, x, y, w, h);
    engine::SceneObject* fillArea = MakeBox(go, "Fill Area", x, y, w, h);
    engine::SceneObject* fill = MakeBox(fillArea, "Fill", x, y, 0, 0);
    engine::SceneObject* handleArea = MakeBox(go, "Handle Area", x, y, w, h);
    engine::SceneObject* handle = MakeBox(handleArea, "Handle", x, y, 20, 20);
    handle->uiRect()->SetPivot({0.5f, 0.5f});
    handle->uiRect()->SetAnchoredPosition({0, 0});
    fill->uiRect()->SetAnchoredPosition({0, 0});
    auto* slider = go->AddComponent<engine::Slider>();
    slider->fillRect = fill->uiRect();
    slider->handleRect = handle->uiRect();
    return slider;
  }
  Recorder* Record(engine::SceneObject* go) { return go->AddComponent<Recorder>(&log); }

  void Tap(engine::Vector2 p, int finger = 0) {
    engine::Input::InjectTouchBegan(finger, p);
    Step();
    engine::Input::InjectTouchEnded(finger, p);
    Step();
  }
  void MouseClick(engine::Vector2 p) {
    engine::Input::InjectMouseMove(p);
    engine::Input::InjectMouseButton(0, true);
    Step();
    engine::Input::InjectMouseButton(0, false);
    Step();
  }
  // A finger from `from` to `to` in `steps` moving frames, lifted at the end.
  void Drag(engine::Vector2 from, engine::Vector2 to, int steps, int finger = 0) {
    DragAndHold(from, to, steps, finger);
    engine::Input::InjectTouchEnded(finger, to);
    Step();
  }
  // Drag() without the release: the finger is still down at `to`.
  void DragAndHold(engine::Vector2 from, engine::Vector2 to, int steps, int finger = 0) {
    engine::Input::InjectTouchBegan(finger, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      engine::Input::InjectTouchMoved(finger, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      Step();
    }
  }

  std::vector<std::string> log;
};

}  // namespace uitest
