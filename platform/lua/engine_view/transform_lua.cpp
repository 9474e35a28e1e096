// Script face of Transform, made from its description
// (templates/engine_components.cpp). Vectors are {x=, y=, z=} tables.
#include "engine/transform.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

void BindTransform(State& state) { BindDescribed(state, engine::Transform::kTypeName); }

}  // namespace lua
