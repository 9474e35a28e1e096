#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {

void BindBoot(lua::State& state) { (void)state; }

}  // namespace shell
