/*
 * Turns each frame's touches, mouse state and keys into events for scene objects. RunPhase updates
 * the selected object first, then handles navigation, touches and the mouse. Each finger and mouse
 * button has a PointerEvent in pointers_ that lasts between frames and carries its press, drag and
 * hover state. Handlers may destroy objects at any step, so targets are held as Ref and read again
 * after events are sent.
 */
#include "engine/ui/events/event_system.h"

#include <string>

#include "engine/device/screen.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/events/event_dispatch.h"
#include "engine/ui/events/input.h"
#include "engine/ui/events/raycaster.h"

namespace engine {
namespace {

using EventDispatch::Execute;
using EventDispatch::ExecuteHierarchy;
using EventDispatch::GetEventHandler;

double Now() {
  Player* player = Player::CurrentOrNull();
  return player ? player->RealTimeSinceStart() : 0;
}

// The object and its ancestors, innermost first, held weakly: the events
// sent along it may destroy any of them.
std::vector<Ref<SceneObject>> Chain(SceneObject* object) {
  std::vector<Ref<SceneObject>> chain;
  for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) chain.emplace_back(t->sceneObject());
  return chain;
}

// The nearest shared ancestor, which may be one of the two objects: for Panel/Button/Label and
// Panel/Icon it is Panel. Null when they share no root.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* ta = a->transform(); ta; ta = ta->parent())
    for (Transform* tb = b->transform(); tb; tb = tb->parent())
      if (ta == tb) return ta->sceneObject();
  return nullptr;
}

// The pressed object changes through here, so lastPress always names the
// one before (double clicks compare with it).
void SetPress(PointerEvent& data, SceneObject* object) {
  if (data.pointerPress.Get() == object) return;
  // A release sets null and so saves the object here; the next press starts from null and leaves
  // lastPress alone until it has been compared.
  if (data.pointerPress.Get()) data.lastPress = data.pointerPress;
  data.pointerPress = object;
}

}  // namespace

EventSystem* EventSystem::current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<EventSystem>() : nullptr;
}

float EventSystem::dragThresholdPixels() const {
  const float dpi = Screen::dpi();
  // The threshold is stated for 160 dpi: 10 becomes 20 pixels at 320 dpi. Without a known dpi it
  // is taken as pixels.
  return dpi > 0 ? dragThreshold * dpi / 160.f : dragThreshold;
}

void EventSystem::SetSelected(SceneObject* object) {
  // A Select or Deselect handler that calls back here is logged and ignored, so selection changes
  // never nest.
  if (selecting_) {
    Log::Warning("EventSystem: " + (object ? Log::Value(object->name) : std::string("nothing")) +
                 " was not selected: a selection is already changing");
    return;
  }
  if (IsNull(object)) object = nullptr;
  if (object == selected_.Get()) return;
  selecting_ = true;
  const Ref<SceneObject> old = selected_;
  // Set before Deselect is sent, so its handlers already see the new selection.
  selected_ = object;
  baseEvent_ = {};
  baseEvent_.eventSystem = this;
  Execute(old.Get(), EventKind::Deselect, baseEvent_);
  baseEvent_.used = false;
  // Skipped when a Deselect handler has destroyed the new object.
  if (selected_.Get() == object) Execute(object, EventKind::Select, baseEvent_);
  selecting_ = false;
}

const PointerEvent* EventSystem::pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.get();
}

bool EventSystem::IsPointerOverObject(int pointerId) const {
  const PointerEvent* data = pointer(pointerId);
  return data && data->pointerEnter.Get() != nullptr;
}

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<RaycastHit>& hits) const {
  Raycaster::RaycastAll(screenPoint, hits);
}

// Finds or creates the data of one pointer. `created` tells the caller that no earlier position
// exists, so no movement can be computed from it.
PointerEvent& EventSystem::Pointer(int id, bool* created) {
  auto& slot = pointers_[id];
  *created = !slot;
  if (!slot) {
    slot = std::make_unique<PointerEvent>();
    slot->pointerId = id;
    slot->eventSystem = this;
  }
  slot->used = false;
  return *slot;
}

void EventSystem::Cast(PointerEvent& data) {
  Raycaster::RaycastAll(data.position, hits_);
  // An empty hit replaces the old one when nothing is under the pointer.
  data.currentHit = hits_.empty() ? RaycastHit{} : hits_.front();
}

void EventSystem::RunPhase() {
  Player* player = Player::CurrentOrNull();
  InputService* input = player ? player->FindService<InputService>() : nullptr;
  // Sent even without an input service. ProcessNavigation reads the selection again, as this event
  // may change it.
  if (SceneObject* s = selected()) {
    baseEvent_ = {};
    baseEvent_.eventSystem = this;
    Execute(s, EventKind::UpdateSelected, baseEvent_);
  }
  if (!input) return;
  if (sendNavigationEvents) ProcessNavigation();
  // By index: handlers only queue input, they never change this frame's.
  // A finger's data stays after its release, so its next tap can count up.
  for (size_t i = 0; i < input->touches().size(); ++i) ProcessTouch(input->touches()[i]);
  ProcessMouse();
}

void EventSystem::ProcessNavigation() {
  SceneObject* s = selected();
  if (!s) return;
  // One target for the whole call: a Move handler that changes the selection does not redirect
  // this frame's Submit. If the target is destroyed, Execute gets null and sends nothing.
  const Ref<SceneObject> target(s);
  struct Arrow {
    Key key;
    MoveDirection direction;
    Vector2 vector;
  };
  static constexpr Arrow kArrows[] = {{Key::LeftArrow, MoveDirection::Left, {-1, 0}},
                                      {Key::RightArrow, MoveDirection::Right, {1, 0}},
                                      {Key::UpArrow, MoveDirection::Up, {0, 1}},
                                      {Key::DownArrow, MoveDirection::Down, {0, -1}}};
  for (const Arrow& a : kArrows) {
    if (!Input::GetKeyDown(a.key)) continue;
    AxisEvent move;
    move.eventSystem = this;
    move.moveDirection = a.direction;
    move.moveVector = a.vector;
    Execute(target.Get(), EventKind::Move, move);
  }
  UiEvent data;
  data.eventSystem = this;
  if (Input::GetKeyDown(Key::Return)) Execute(target.Get(), EventKind::Submit, data);
  // Submit and Cancel share the data, so a used Submit must not mark the Cancel.
  data.used = false;
  if (Input::GetKeyDown(Key::Escape)) Execute(target.Get(), EventKind::Cancel, data);
}

void EventSystem::ProcessTouch(const Touch& touch) {
  bool created = false;
  PointerEvent& data = Pointer(touch.fingerId, &created);
  const bool pressed = touch.phase == TouchStage::Began;
  const bool released = touch.phase == TouchStage::Ended || touch.phase == TouchStage::Canceled;
  data.button = PointerButton::Left;
  // On a new press the stored position belongs to this finger's previous tap and would give a
  // false jump.
  data.delta =
      pressed || created ? Vector2{} : Vector2{touch.position.x - data.position.x, touch.position.y - data.position.y};
  data.position = touch.position;
  Cast(data);
  if (pressed) {
    // Enter goes out before down, as for the mouse.
    HandleEnterExit(data, data.currentHit.object.Get());
    ProcessPress(data);
  }
  if (released) {
    ProcessRelease(data, true);
    return;
  }
  // Looks at the hit again, since a press handler may have destroyed the object just entered.
  HandleEnterExit(data, data.currentHit.object.Get());
  ProcessDrag(data);
}

void EventSystem::ProcessMouse() {
  Player* player = Player::CurrentOrNull();
  InputService* input = player ? player->FindService<InputService>() : nullptr;
  if (!input || !input->mousePresent()) return;
  const Vector2 position = input->mousePosition();
  // A still, idle mouse is not cast again: frames without input stay
  // without work (UI moving under a still mouse is seen once it moves).
  const PointerEvent* left = pointer(-1);
  bool active = !left || left->position.x != position.x || left->position.y != position.y ||
                input->mouseScrollDelta().x != 0 || input->mouseScrollDelta().y != 0;
  // The release is asked for separately, because the button is no longer held in that frame.
  for (int b = 0; b < 3; ++b) active = active || input->mouseButton(b) || input->mouseButtonUp(b);
  if (!active) {
    for (auto& [id, data] : pointers_)
      if (id < 0) data->delta = {};
    return;
  }
  Raycaster::RaycastAll(position, hits_);
  const RaycastHit top = hits_.empty() ? RaycastHit{} : hits_.front();
  for (int b = 0; b < 3; ++b) {
    bool created = false;
    // Buttons 0, 1 and 2 use ids -1, -2 and -3, apart from the finger ids.
    PointerEvent& data = Pointer(-1 - b, &created);
    data.button = static_cast<PointerButton>(b);
    data.delta = created ? Vector2{} : Vector2{position.x - data.position.x, position.y - data.position.y};
    data.position = position;
    // Given to the first button only, so one wheel step is not sent three times.
    data.scrollDelta = b == 0 ? input->mouseScrollDelta() : Vector2{};
    data.currentHit = top;
    // The mouse arrives before it presses: enter, then down.
    if (b == 0) HandleEnterExit(data, data.currentHit.object.Get());
    // Press before release, so both in one frame still make a click.
    if (input->mouseButtonDown(b)) ProcessPress(data);
    if (input->mouseButtonUp(b)) ProcessRelease(data, false);
    if (b == 0 && data.IsScrolling()) ExecuteHierarchy(data.currentHit.object.Get(), EventKind::Scroll, data);
    // After a release pointerDrag is null and this does nothing.
    ProcessDrag(data);
  }
}

void EventSystem::ProcessPress(PointerEvent& data) {
  auto over = [&data] { return data.currentHit.object.Get(); };
  data.clickPending = true;
  data.delta = {};
  data.dragging = false;
  // Restored for each press, because an InitialisePotentialDrag handler may switch it off, as
  // Slider does.
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pressHit = data.currentHit;
  data.pressEventCamera = data.currentHit.camera;
  // Comes before PointerDown, so a handler that selects its object there is not undone.
  DeselectIfSelectionChanged(over());

  SceneObject* pressed = ExecuteHierarchy(over(), EventKind::PointerDown, data);
  // An object that handles clicks but not PointerDown is still remembered as pressed.
  if (!pressed) pressed = GetEventHandler(over(), EventKind::PointerClick);
  const double now = Now();
  // Counts on when the same object is pressed again soon enough, measured from press to press:
  // three quick presses reach 3. Another object, or none, starts at 1.
  if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < kDoubleClickTime) ++data.clickCount;
  else data.clickCount = 1;
  data.clickTime = now;
  SetPress(data, pressed);
  data.pressHitObject = over();
  // May differ from the pressed object, such as a draggable list around a button.
  data.pointerDrag = GetEventHandler(over(), EventKind::Drag);
  if (SceneObject* drag = data.pointerDrag.Get()) Execute(drag, EventKind::InitialisePotentialDrag, data);
}

void EventSystem::ProcessRelease(PointerEvent& data, bool isTouch) {
  auto over = [&data] { return data.currentHit.object.Get(); };
  // Goes to the pressed object even when the pointer has left it.
  Execute(data.pointerPress.Get(), EventKind::PointerUp, data);
  SceneObject* clickHandler = GetEventHandler(over(), EventKind::PointerClick);
  SceneObject* press = data.pointerPress.Get();
  // A click needs the release over the object that was pressed. Otherwise a running drag is
  // dropped on what lies under the pointer, before EndDrag is sent.
  if (press && press == clickHandler && data.clickPending) Execute(press, EventKind::PointerClick, data);
  else if (data.pointerDrag.Get() && data.dragging) ExecuteHierarchy(over(), EventKind::Drop, data);
  data.clickPending = false;
  SetPress(data, nullptr);
  data.pressHitObject = nullptr;
  // Sent while data.dragging is still true, so handlers can tell a drag is ending.
  if (SceneObject* drag = data.pointerDrag.Get(); drag && data.dragging) Execute(drag, EventKind::EndDrag, data);
  data.dragging = false;
  data.pointerDrag = nullptr;
  if (isTouch) {
    // A lifted finger hovers over nothing; the mouse stays and is matched to what is under it.
    HandleEnterExit(data, nullptr);
  } else if (over() != data.pointerEnter.Get()) {
    HandleEnterExit(data, nullptr);
    HandleEnterExit(data, over());
  }
}

void EventSystem::ProcessDrag(PointerEvent& data) {
  if (!data.IsPointerMoving() || !data.pointerDrag.Get()) return;
  if (!data.dragging) {
    const float dx = data.position.x - data.pressPosition.x, dy = data.position.y - data.pressPosition.y;
    const float threshold = dragThresholdPixels();
    // Compares squares to avoid a root: with a threshold of 10, a move of 6 and 8 gives 100 and
    // starts the drag.
    if (!data.useDragThreshold || dx * dx + dy * dy >= threshold * threshold) {
      Execute(data.pointerDrag.Get(), EventKind::BeginDrag, data);
      data.dragging = true;
    }
  }
  if (!data.dragging) return;
  // A drag cancels the press of another object.
  if (SceneObject* press = data.pointerPress.Get(); press && press != data.pointerDrag.Get()) {
    // When dragging a list by a button inside it, the button gets its PointerUp here and no click
    // on release.
    Execute(press, EventKind::PointerUp, data);
    data.clickPending = false;
    SetPress(data, nullptr);
    data.pressHitObject = nullptr;
  }
  // The frame that begins the drag also sends its first Drag.
  Execute(data.pointerDrag.Get(), EventKind::Drag, data);
}

// Sends exits from the old object upwards, then enters from the new one upwards, both stopping at
// the shared ancestor. Moving from Panel/A to Panel/B exits A and enters B, while Panel hears
// nothing. A null newEnter means the pointer left everything.
void EventSystem::HandleEnterExit(PointerEvent& data, SceneObject* newEnter) {
  if (!newEnter || !data.pointerEnter.Get()) {
    // Also runs when the entered object has been destroyed: its surviving ancestors are exited
    // here and may be entered again below. A copy is walked because handlers run in between.
    const std::vector<Ref<SceneObject>> hovered = data.hovered;
    for (const auto& h : hovered) Execute(h.Get(), EventKind::PointerExit, data);
    data.hovered.clear();
    if (!newEnter) {
      data.pointerEnter = nullptr;
      data.enterEventCamera = nullptr;
      return;
    }
  }
  if (data.pointerEnter.Get() == newEnter) return;
  const Ref<SceneObject> target(newEnter);
  SceneObject* common = CommonRoot(data.pointerEnter.Get(), newEnter);
  for (const auto& h : Chain(data.pointerEnter.Get())) {
    SceneObject* o = h.Get();
    if (!o) continue;
    if (o == common) break;
    Execute(o, EventKind::PointerExit, data);
  }
  data.pointerEnter = target;
  data.enterEventCamera = data.currentHit.camera;
  // Exit handlers may have destroyed the target, which then gives an empty chain.
  std::vector<Ref<SceneObject>> chain = Chain(target.Get());
  for (const auto& h : chain) {
    SceneObject* o = h.Get();
    if (!o) continue;
    if (o == common) break;
    Execute(o, EventKind::PointerEnter, data);
  }
  // Stores the whole chain, shared ancestors included, so that leaving everything later reaches
  // them too.
  data.hovered = std::move(chain);
}

// Keeps the selection when the press lands on the selected object or on a child that leads up to
// it. It only clears; selecting the new object is left to handlers.
void EventSystem::DeselectIfSelectionChanged(SceneObject* currentOver) {
  SceneObject* handler = GetEventHandler(currentOver, EventKind::Select);
  if (handler != selected()) SetSelected(nullptr);
}

}  // namespace engine
