#pragma once
// Lua classes made from the component registry's descriptions: a type's
// script-visible fields and script properties become properties, its
// methods become methods (message methods included), its enums tables of
// the class (or globals), and its event fields handles that take Lua
// functions as run-time listeners:
//   button.onClick:AddListener(function() ... end)
//   toggle.onValueChanged:AddListener(function(isOn) ... end)
//   button.onClick:RemoveAllListeners()   -- persistent (template) calls stay
//   button.onClick:Invoke()
// A listener lives as long as the control (or until RemoveAllListeners);
// its errors are logged with a traceback and the other listeners still run.
//
// The bases come first: a base type without a Lua class yet gets one from
// its own description. A type that already has a Lua class is left as it
// is, so binding twice is harmless; code may still add to a made class what
// a description cannot carry (static functions, a base outside the
// registry, Lua function parameters) with lua::Class<T>(state, name), which
// reopens it (object_lua.cpp does so for SceneObject and Component).
// Vectors and rotations are {x=, y=, z=[, w=]} tables; a struct is a
// table of its fields by name, and a value holding persistent listeners
// (a list of trigger entries) is read-only. Events taking more than one
// argument, or one of another type than bool, int, float, string or
// Vector2, have no handle.
#include <string_view>

#include "lua/class.h"

namespace engine {
class ComponentType;
}

namespace lua {

void BindDescribed(State& state, const engine::ComponentType& type);
// Every registered type, bases first; types bound already stay as they are.
void BindComponentClasses(State& state);
// By registered type name; std::logic_error when no such type is registered.
void BindDescribed(State& state, std::string_view typeName);

}  // namespace lua
