#include "lua/engine_view/engine_view.h"

namespace lua {

void OpenEngineView(State& state) {
  BindObjects(state);
  BindTransform(state);
  BindApplication(state);
  BindTime(state);
  BindLog(state);
}

}  // namespace lua
