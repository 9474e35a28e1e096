#include "shell/ui/lua_fields.h"

namespace shell {

engine::Object* LuaFields::GetObj(int i) const {
  if (i < 0 || i >= Length()) return nullptr;
  return fields[static_cast<size_t>(i)].obj.Get();
}

std::optional<std::string> LuaFields::GetKey(int i) const {
  if (i < 0 || i >= Length()) return std::nullopt;
  const Entry& e = fields[static_cast<size_t>(i)];
  if (!e.key.empty()) return e.key;
  if (engine::Object* o = e.obj.Get()) return o->name;
  return std::nullopt;
}

bool LuaFields::IsArr(int i) const { return i >= 0 && i < Length() && fields[static_cast<size_t>(i)].arr; }

}  // namespace shell
