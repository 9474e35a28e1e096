/*
 * Fills a Lua state with the engine's script face by running the binders of each area in a fixed
 * order.
 */
#include "lua/engine_view/engine_view.h"

#include "lua/engine_view/automation_lua.h"
#include "lua/engine_view/canvas_lua.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/snapshot_lua.h"
#include "lua/engine_view/ui_lua.h"

namespace lua {

void OpenEngineView(State& state) {
  // Goes first because BindType leaves classes it finds bound as they are and derives the
  // component classes from them.
  BindObjects(state);
  BindComponentClasses(state);
  BindApplication(state);
  BindTime(state);
  BindTween(state);
  BindLog(state);
  BindUi(state);
  BindCanvas(state);
  BindAutomation(state);
  BindSnapshot(state);
}

}  // namespace lua
