// Script face of the panel manager, reached with Managers.GetPanelManager().
// `func` may be nil; it is held until the panel is made (a downloaded popup
// holds it until its bundle comes).
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "framework/manager_base.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/ui/panel_manager.h"

namespace shell {
namespace {

using M = PanelManager;
using OptFunction = std::optional<lua::Function>;

// Wraps an optional Lua function as the callback the manager stores. Nil, or a function value that
// tests false, gives an empty callback, which SetUp checks before calling.
M::Created Callback(OptFunction f) {
  if (!f || !*f) return {};
  // std::function needs a target that can be copied; through the shared pointer all copies refer
  // to one held function, released with the last of them.
  auto fn = std::make_shared<lua::Function>(std::move(*f));
  return [fn](engine::SceneObject* go) { fn->Call(go); };
}

// The member function is a template argument, so each creator gets its own plain function to bind.
// The view made from `name` lasts only for this call; whatever waits for a download must be
// copied, as FetchBundle does.
template <void (M::*Create)(std::string_view, M::Created)>
void Named(M& m, const std::string& name, OptFunction f) {
  (m.*Create)(name, Callback(std::move(f)));
}

// The same adapter for creators that take the bundle and the asset name separately.
template <void (M::*Create)(std::string_view, std::string_view, M::Created)>
void FromBundle(M& m, const std::string& bundleName, const std::string& popName, OptFunction f) {
  (m.*Create)(bundleName, popName, Callback(std::move(f)));
}

}  // namespace

// The properties are given getters only, and each reads through a reference, so a script sees null
// once the object is destroyed. FullParentEdge is static; its lambda takes the manager and ignores
// it so that scripts call it like the other methods.
void BindPanelManager(lua::State& state) {
  lua::Class<M>(state, "PanelManager")
      .Base<framework::Manager>()
      .Method("CreatePanel", &Named<&M::CreatePanel>)
      .Method("CreateBaseLayer", &Named<&M::CreateBaseLayer>)
      .Method("CreateLayer", &Named<&M::CreateLayer>)
      .Method("CreatePop", &FromBundle<&M::CreatePop>)
      .Method("CreateRootPanel", &FromBundle<&M::CreateRootPanel>)
      .Method("ClosePanel", [](M& m, const std::string& name) { m.ClosePanel(name); })
      .Method("CloseRootPanel", [](M& m, const std::string& name) { m.CloseRootPanel(name); })
      .Method("CloseLayer", [](M& m, const std::string& name) { m.CloseLayer(name); })
      .Method("ClosePopup", [](M& m, const std::string& name) { m.ClosePopup(name); })
      .Method("ClearParentPop", &M::ClearParentPop)
      .Method("ParentPopChildCount", &M::ParentPopChildCount)
      .Method("ModifyPopName", &M::ModifyPopName)
      .Method("FullParentEdge", [](M&, engine::SceneObject* go) { M::FullParentEdge(go); })
      .Property("parent", [](M& m) { return m.parent.Get(); })
      .Property("parentLayer", [](M& m) { return m.parentLayer.Get(); })
      .Property("parentPop", [](M& m) { return m.parentPop.Get(); })
      .Property("curLayer", [](M& m) { return m.curLayer.Get(); })
      .Property("oldLayer", [](M& m) { return m.oldLayer.Get(); });
}

}  // namespace shell
