#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {

void BindNetIdentity(lua::State& state) { (void)state; }

}  // namespace shell
