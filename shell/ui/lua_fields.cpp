/*
 * Looks up entries of the reference list by index; each accessor checks the range itself, so a
 * script may pass any integer.
 */
#include "shell/ui/lua_fields.h"

#include "engine/scene_object.h"

namespace shell {

engine::Object* LuaFields::GetObj(int i) const {
  if (i < 0 || i >= Length()) return nullptr;
  return fields[static_cast<size_t>(i)].obj.Get();
}

std::optional<std::string> LuaFields::GetKey(int i) const {
  if (i < 0 || i >= Length()) return std::nullopt;
  const Entry& e = fields[static_cast<size_t>(i)];
  // An explicit key is returned even when the object is gone; only the fallback to a name needs
  // it.
  if (!e.key.empty()) return e.key;
  engine::Object* o = e.obj.Get();
  if (!o) return std::nullopt;
  // A component goes by its object's name.
  if (auto* c = dynamic_cast<engine::Component*>(o)) return c->sceneObject() ? c->sceneObject()->name : o->name;
  return o->name;
}

bool LuaFields::IsArr(int i) const { return i >= 0 && i < Length() && fields[static_cast<size_t>(i)].arr; }

}  // namespace shell
