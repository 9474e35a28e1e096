#pragma once
// The script layer's side of a description's script-only members
// (ComponentTypeBuilder::ScriptMethod, ScriptFunction, ScriptValue): they
// are bound with lua/class.h's rules, so they may take Lua functions and
// tables, optional arguments and rest arguments. A file whose description
// uses them includes this header.
#include <string>
#include <utility>

#include "engine/templates/component_registry.h"
#include "lua/class.h"

namespace engine {

struct ScriptFace {
  lua_State* L = nullptr;
  lua::detail::ClassInfo* cls = nullptr;
};

template <class C, class F>
ScriptExtra MakeScriptMethod(std::string name, F fn) {
  auto add = [name, fn](ScriptFace& face) {
    lua::detail::AddOverload(face.L, face.cls, lua::detail::Slot::Method, name,
                             lua::detail::MakeOverload<C>(fn, lua::Defaults<>{}));
  };
  return {std::move(name), std::move(add)};
}

template <class C, class F>
ScriptExtra MakeScriptFunction(std::string name, F fn) {
  auto add = [name, fn](ScriptFace& face) {
    lua::detail::AddOverload(face.L, face.cls, lua::detail::Slot::Static, name,
                             lua::detail::MakeOverload<void>(fn, lua::Defaults<>{}));
  };
  return {std::move(name), std::move(add)};
}

template <class C, class G>
ScriptExtra MakeScriptGetter(std::string name, G getter) {
  auto add = [name, getter](ScriptFace& face) {
    lua::detail::AddOverload(
        face.L, face.cls, lua::detail::Slot::Getter, name,
        lua::detail::MakeOverload<C>(
            [getter](C& self) -> decltype(auto) { return lua::detail::InvokeGetter(getter, self); },
            lua::Defaults<>{}));
  };
  return {std::move(name), std::move(add)};
}

template <class C, class S>
ScriptExtra MakeScriptSetter(std::string name, S setter) {
  auto add = [name, setter](ScriptFace& face) {
    lua::detail::AddOverload(face.L, face.cls, lua::detail::Slot::Setter, name,
                             lua::detail::MakeOverload<C>(setter, lua::Defaults<>{}));
  };
  return {std::move(name), std::move(add)};
}

}  // namespace engine
