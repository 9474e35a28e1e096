// Userdata of bound classes: identity caches, class choice, casts.
#include <typeinfo>

#include "lua/stack.h"

namespace lua::detail {
namespace {

// The registered class that carries `object` best: its own dynamic type,
// else the most derived registered base it converts to.
ClassInfo* ClassForObject(Core& core, engine::Object* object, std::type_index staticType) {
  if (ClassInfo* exact = core.FindClass(typeid(*object)); exact && exact->engineObject) return exact;
  ClassInfo* best = nullptr;
  int bestDepth = -1;
  for (auto& c : core.classes) {
    // Classes that cannot carry the object are passed over. Depth counts the base links, so a
    // class with two bases above it beats one with a single base. On a tie the class of the static
    // type wins, otherwise the one met first stays.
    if (!c->engineObject || !c->fromObject(object)) continue;
    int depth = 0;
    for (ClassInfo* b = c->base; b; b = b->base) ++depth;
    if (depth > bestDepth || (depth == bestDepth && c->type == staticType)) {
      best = c.get();
      bestDepth = depth;
    }
  }
  return best;
}

Core& RequireCore(lua_State* L) {
  Core* core = CoreOf(L);
  if (!core || !core->alive()) throw std::logic_error("not a Lua state made by lua::State");
  return *core;
}

// Leaves cache[key] on the stack when it is a box that `accept` likes, and
// returns it; otherwise leaves the cache table alone and returns null.
template <class Accept>
Box* CachedBox(lua_State* L, Accept&& accept) {
  // Expects the cache table with the key on top of it. The lookup consumes a copy, so after a miss
  // the key is still there for storing the new box.
  lua_pushvalue(L, -1);  // key
  lua_rawget(L, -3);
  Box* box = ToBox(L, -1);
  if (box && box->cls && accept(*box)) return box;
  lua_pop(L, 1);
  return nullptr;
}

// Pushes a new, empty box of `cls` with its metatable.
Box* NewBox(lua_State* L, ClassInfo* cls) {
  void* memory = lua_newuserdata(L, sizeof(Box));
  // Lua owns the memory and the Box is constructed inside it. Until the metatable is set below,
  // ToBox does not recognise the userdata.
  Box* box = new (memory) Box();
  box->cls = cls;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
  lua_setmetatable(L, -2);
  return box;
}

}  // namespace

// Tells our userdata from those of other libraries by a marker key in the metatable, before the
// memory is read as a Box. The stack is left as it was.
Box* ToBox(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
  void* p = lua_touserdata(L, idx);
  if (!lua_getmetatable(L, idx)) return nullptr;
  lua_pushlightuserdata(L, BoxMarker());
  lua_rawget(L, -2);
  const bool ours = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return ours ? static_cast<Box*>(p) : nullptr;
}

// Converts link by link, since a base may lie at another address than the record derived from it.
// An unrelated target or a link without toBase gives null.
void* CastRecord(const Box& box, const ClassInfo* target) {
  void* p = box.record;
  for (const ClassInfo* c = box.cls; c && p; c = c->base) {
    if (c == target) return p;
    if (!c->base || !c->toBase) return nullptr;
    p = c->toBase(p);
  }
  return nullptr;
}

void PushObject(lua_State* L, engine::Object* object, std::type_index staticType) {
  if (engine::IsNull(object)) {
    lua_pushnil(L);
    return;
  }
  Core& core = RequireCore(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.objectCache);
  lua_pushnumber(L, object->GetInstanceID());
  // The pointer is compared as well as the instance ID, so an entry made for another object is not
  // handed out.
  if (CachedBox(L, [&](const Box& b) { return b.object == object; })) {
    // The stack holds cache, key, box: the box takes the cache's place and the key is popped,
    // leaving one value.
    lua_replace(L, -3);
    lua_pop(L, 1);
    return;
  }
  ClassInfo* cls = ClassForObject(core, object, staticType);
  if (!cls) {
    lua_pop(L, 2);
    throw std::logic_error(std::string("no Lua class is registered for the engine type '") + object->GetTypeName() +
                           "'");
  }
  Box* box = NewBox(L, cls);
  box->object = object;
  // The userdata does not keep the engine object alive; Box::LockObject finds out later whether it
  // still exists.
  box->weak = object->weak_from_this();
  lua_pushvalue(L, -2);  // key
  lua_pushvalue(L, -2);  // box
  // With cache, key, box, key, box on the stack, the cache is at -5; the set consumes the two
  // copies.
  lua_rawset(L, -5);
  lua_replace(L, -3);
  lua_pop(L, 1);
}

void PushRecord(lua_State* L, std::shared_ptr<void> strong, void* ptr, std::type_index type) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  Core& core = RequireCore(L);
  ClassInfo* cls = core.FindClass(type);
  if (!cls || cls->engineObject)
    throw std::logic_error(std::string("no Lua class is registered for the type '") + type.name() + "'");
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.recordCache);
  lua_pushlightuserdata(L, ptr);
  // The class has to match too: a record and its first member can share an address and still need
  // different boxes.
  if (CachedBox(L, [&](const Box& b) { return b.record == ptr && b.cls == cls; })) {
    lua_replace(L, -3);
    lua_pop(L, 1);
    return;
  }
  Box* box = NewBox(L, cls);
  box->record = ptr;
  box->strong = std::move(strong);
  lua_pushvalue(L, -2);
  lua_pushvalue(L, -2);
  lua_rawset(L, -5);
  lua_replace(L, -3);
  lua_pop(L, 1);
}

std::string ClassName(lua_State* L, std::type_index type, const char* fallback) {
  if (Core* core = CoreOf(L))
    if (ClassInfo* c = core->FindClass(type)) return c->name;
  return fallback;
}

void ThrowExpected(lua_State* L, int idx, std::string_view expected) {
  throw ConversionError(std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowDestroyed(const Box& box) {
  throw BindingError("attempt to use a destroyed " + (box.cls ? box.cls->name : std::string("object")));
}

}  // namespace lua::detail
