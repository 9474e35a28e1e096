// Script face of CircularScrollView: the description gives the fields and
// plain operations; the callbacks, the text form of ShowList and the drag
// handlers are added here.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "lua/class.h"
#include "lua/engine_view/described_lua.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/ui/widgets/circular_scroll_view.h"

namespace shell {
namespace {

using engine::SceneObject;
using V = CircularScrollView;
using OptFunction = std::optional<lua::Function>;

// The Lua function is released with the last copy of the callback.
template <class... A>
std::function<void(A...)> Calling(OptFunction f) {
  if (!f || !*f) return {};
  auto fn = std::make_shared<lua::Function>(std::move(*f));
  return [fn](A... args) { fn->Call(args...); };
}

}  // namespace

void BindCircularScrollView(lua::State& state) {
  // A state may be bound before the shell's start-up registered the type.
  if (!engine::ComponentRegistry::Find(V::kTypeName)) RegisterCircularScrollView();
  lua::BindDescribed(state, V::kTypeName);
  lua::Class<V>(state, V::kTypeName)
      // Init(callBack), Init(callBack, onClick), Init(callBack, onClick, onButtonClick).
      .Method("Init",
              [](V& v, OptFunction callBack, OptFunction onClick, OptFunction onButtonClick) {
                v.Init(Calling<SceneObject*, int>(std::move(callBack)), Calling<SceneObject*, int>(std::move(onClick)),
                       Calling<int, bool, SceneObject*>(std::move(onButtonClick)));
              })
      .Method("ShowList", [](V&, const std::string&) {})  // a count given as text does nothing
      .Method("OnBeginDrag", [](V&, std::optional<lua::Value>) {})
      .Method("OnDrag", [](V&, std::optional<lua::Value>) {})
      .Method("OnEndDrag", [](V&, std::optional<lua::Value>) {});
}

}  // namespace shell
