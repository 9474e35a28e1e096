#pragma once
// Script face of the framework: the manager base classes, the framework's
// managers and the script-access class Managers.
namespace lua {
class State;
}

namespace framework {
void BindFramework(lua::State& state);
}
