#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {

void BindDevelopPanel(lua::State& state) { (void)state; }

}  // namespace shell
