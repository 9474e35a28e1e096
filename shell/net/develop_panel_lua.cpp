#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {

// The developer panel offers scripts nothing: its handlers are wired to its
// own controls.
void BindDevelopPanel(lua::State& state) { (void)state; }

}  // namespace shell
