#pragma once
// The event system: once per frame (FramePhase::EventSystem) it turns this
// frame's touches and mouse into pointer events on what they hit, sends
// the selected object its update, and turns navigation keys into move,
// submit and cancel for the selected object.
//
// Per pointer (a finger, or a mouse button: ids -1 left, -2 right, -3
// middle): a press sends PointerDown to the nearest handler up from the
// hit object (else the nearest click handler takes the press) and
// InitialisePotentialDrag to the nearest drag handler; moving further than
// the drag threshold from the press begins a drag (BeginDrag, then Drag
// each moving frame; the press is then cancelled: PointerUp, no click);
// a release sends PointerUp to the pressed object, PointerClick when it is
// released over the same click handler, Drop to the nearest drop handler
// and EndDrag. Enter and exit follow the pointer over the hierarchy; a
// finger enters at its press and exits at its release.
//
// Clicks on the same object within kDoubleClickTime of each other count up
// (clickCount); times come from the engine clock.
#include <map>
#include <memory>
#include <vector>

#include "engine/frame_service.h"
#include "engine/object.h"
#include "engine/ui/events/pointer_event.h"

namespace engine {

class SceneObject;
struct Touch;

class EventSystem final : public FrameService {
 public:
  // The running Player's event system; null without a Player or when it
  // was made without the UI services (UiFrameServices).
  static EventSystem* current();

  static constexpr double kDoubleClickTime = 0.3;
  // Pixels a press must move before it becomes a drag, on a 160 dpi screen;
  // with the device's dpi known it scales with it (dpi / 160), so the same
  // finger movement starts a drag on every screen.
  float dragThreshold = 10;
  float dragThresholdPixels() const;
  // Move, submit and cancel from the arrow, return and escape keys.
  bool sendNavigationEvents = true;

  SceneObject* selected() const { return selected_.Get(); }
  // Deselect, then select: Deselect to the old object, Select to the new
  // one (both sent to the object itself). A selection asked for from a
  // Select or Deselect handler is refused with a warning.
  void SetSelected(SceneObject* object);
  bool alreadySelecting() const { return selecting_; }

  // The data of a pointer that is down or tracked (the mouse), or null.
  const PointerEvent* pointer(int pointerId) const;
  // True when the pointer (the mouse, -1, by default) is over a UI object.
  bool IsPointerOverObject(int pointerId = -1) const;
  // Every hit at `screenPoint`, top-most first.
  void RaycastAll(Vector2 screenPoint, std::vector<RaycastHit>& hits) const;

  void RunPhase() override;

 private:
  PointerEvent& Pointer(int id, bool* created);
  void Cast(PointerEvent& data);
  void ProcessTouch(const Touch& touch);
  void ProcessMouse();
  void ProcessPress(PointerEvent& data);
  void ProcessRelease(PointerEvent& data, bool isTouch);
  void ProcessDrag(PointerEvent& data);
  void HandleEnterExit(PointerEvent& data, SceneObject* newEnter);
  void DeselectIfSelectionChanged(SceneObject* currentOver);
  void ProcessNavigation();

  Ref<SceneObject> selected_;
  bool selecting_ = false;
  UiEvent baseEvent_;
  std::map<int, std::unique_ptr<PointerEvent>> pointers_;
  std::vector<RaycastHit> hits_;  // reused: a frame without input allocates nothing
};

}  // namespace engine
