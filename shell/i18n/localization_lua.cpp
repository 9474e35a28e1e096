#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {

void BindLocalization(lua::State& state) { (void)state; }

}  // namespace shell
