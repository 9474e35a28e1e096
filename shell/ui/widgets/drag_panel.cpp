#include "shell/ui/widgets/drag_panel.h"

#include "engine/scene_object.h"
#include "lua/stack.h"

namespace shell {
namespace {

// A copy of the function is called: the call may destroy the panel, and the
// function held by it with it.
template <class... A>
void CallIfSet(const lua::Function& f, A&&... args) {
  if (!f) return;
  const lua::Function call = f.Clone();
  call.Call(std::forward<A>(args)...);
}

}  // namespace

void DragPanel::OnBeginDrag(engine::PointerEvent& event) {
  engine::SceneObject* pressed = event.pointerPress.Get();
  if (!pressed) pressed = event.pressHitObject.Get();
  CallIfSet(onBeginDragDel, pressed, event.position);
}

void DragPanel::OnDrag(engine::PointerEvent& event) { CallIfSet(onDragDel, event.delta); }

void DragPanel::OnEndDrag(engine::PointerEvent& event) { CallIfSet(onDragEndDel, event.delta); }

}  // namespace shell
