// The one description of CircularScrollView: its template fields, the
// operations scripts and listeners call, its direction enum, and the forms
// scripts call with Lua functions or loose arguments.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "lua/value.h"
#include "shell/ui/widgets/circular_scroll_view.h"

namespace shell {
namespace {

using OptFunction = std::optional<lua::Function>;

// The Lua function is released with the last copy of the callback.
template <class... A>
std::function<void(A...)> Calling(OptFunction f) {
  if (!f || !*f) return {};
  auto fn = std::make_shared<lua::Function>(std::move(*f));
  return [fn](A... args) { fn->Call(args...); };
}

}  // namespace

void RegisterCircularScrollView() {
  using V = CircularScrollView;
  using engine::SceneObject;
  engine::DefineEnum<V::e_Direction>(
      "e_Direction", {{"Horizontal", V::e_Direction::Horizontal}, {"Vertical", V::e_Direction::Vertical}});
  engine::RegisterComponent<V, engine::Behaviour>()
      .Field("m_Direction", &V::m_Direction)
      .Field("m_Row", &V::m_Row)
      .Field("m_Spacing", &V::m_Spacing)
      .Field("m_CellObject", &V::m_CellObject)
      .Method("ShowList", &V::ShowList)
      .Method("UpdateList", &V::UpdateList)
      .Method("UpdateCell", &V::UpdateCell)
      .Method("UpdateSize", &V::UpdateSize)
      .Method("DisposeAll", &V::DisposeAll)
      .Method("OnClickCell", &V::OnClickCell)
      .Method("OnClickExpand", &V::OnClickExpand)
      .Method("SetToPageIndex", &V::SetToPageIndex)
      .Enum<V::e_Direction>("e_Direction")
      // Init(callBack), Init(callBack, onClick), Init(callBack, onClick, onButtonClick).
      .ScriptMethod("Init",
                    [](V& v, OptFunction callBack, OptFunction onClick, OptFunction onButtonClick) {
                      v.Init(Calling<SceneObject*, int>(std::move(callBack)),
                             Calling<SceneObject*, int>(std::move(onClick)),
                             Calling<int, bool, SceneObject*>(std::move(onButtonClick)));
                    })
      .ScriptMethod("ShowList", [](V&, const std::string&) {})  // a count given as text does nothing
      .ScriptMethod("OnBeginDrag", [](V&, std::optional<lua::Value>) {})
      .ScriptMethod("OnDrag", [](V&, std::optional<lua::Value>) {})
      .ScriptMethod("OnEndDrag", [](V&, std::optional<lua::Value>) {});
}

}  // namespace shell
