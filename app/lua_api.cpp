/*
 * Builds a Lua state as the shell does and writes a Markdown reference of what it finds there.
 * LuaApiReference sets up the shell, a player and a Lua manager, lists the globals that are no
 * class, then hands each class to WriteClass, which gathers lines from the binding records, the
 * class's Lua tables and the component registry. The helpers that walk Lua tables leave the stack
 * at the height they found it, because some are called in the middle of another lua_next walk. Lua
 * gives table keys in no fixed order, so what is read from tables is sorted to make the text
 * repeatable.
 */
#include "app/lua_api.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "engine/clock.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "framework/lua_manager.h"
#include "lua/class.h"
#include "lua/state.h"
#include "shell/install.h"

namespace app {

namespace {

using lua::detail::ClassInfo;
using lua::detail::Slot;

// Lua 5.1's and LuaJIT's own globals: the Lua manual documents them.
const std::set<std::string>& StandardGlobals() {
  // Built once, on the first call. A global function or table whose name is not here and is no
  // class's is listed in the reference.
  static const std::set<std::string> names = {
      "_G",       "_VERSION", "assert",     "collectgarbage", "coroutine",    "debug",    "dofile",
      "error",    "gcinfo",   "getfenv",    "getmetatable",   "io",           "ipairs",   "jit",
      "load",     "loadfile", "loadstring", "math",           "module",       "newproxy", "next",
      "os",       "package",  "pairs",      "pcall",          "print",        "rawequal", "rawget",
      "rawset",   "require",  "select",     "setfenv",        "setmetatable", "string",   "table",
      "tonumber", "tostring", "type",       "unpack",         "xpcall",       "bit",      "ffi"};
  return names;
}

// One output line and the key that places it. The key is a group digit and the name: 0 for
// constants, 1 for properties, 2 for methods, 3 for functions of the class table.
struct Entry {
  std::string line;
  std::string sortKey;
};

// Joins the descriptions of a function's overloads with " or "; a record without overloads gives
// an empty string.
std::string Signatures(lua_State* L, const lua::detail::FunctionRecord& record) {
  std::string out;
  for (const auto& overload : record.overloads) {
    if (!out.empty()) out += " or ";
    out += overload->Describe(L);
  }
  return out;
}

// The keys of a table in the registry, sorted.
std::vector<std::string> Keys(lua_State* L, int ref) {
  std::vector<std::string> keys;
  // These two references stand for no table, and lua_next must not be called on the nil they would
  // lead to.
  if (ref == LUA_NOREF || ref == LUA_REFNIL) return keys;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // The type is checked first because lua_tostring turns a number key into a string in place,
    // which would confuse the next lua_next.
    if (lua_type(L, -2) == LUA_TSTRING) keys.emplace_back(lua_tostring(L, -2));
    // Drops the value and keeps the key, from which lua_next goes on.
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The table on top of the stack as an enum: "NAME: A = 0, B = 1" sorted by
// value, or "" when it is empty or holds anything but names of numbers.
std::string EnumText(lua_State* L, const std::string& name) {
  // The number comes first in the pair, so the plain sort orders by value and equal values by
  // name.
  std::vector<std::pair<double, std::string>> values;
  bool numbers = true;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // One entry of another kind disqualifies the whole table. The walk still runs to its end,
    // where lua_next pops the last key and leaves just the table on the stack.
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
      values.emplace_back(lua_tonumber(L, -1), lua_tostring(L, -2));
    else numbers = false;
    lua_pop(L, 1);
  }
  if (!numbers || values.empty()) return "";
  std::sort(values.begin(), values.end());
  std::ostringstream line;
  line << "enum `" << name << "`:";
  // A table {B = 1, A = 0} named X gives "enum `X`: A = 0, B = 1".
  for (size_t i = 0; i < values.size(); ++i) line << (i ? ", " : " ") << values[i].second << " = " << values[i].first;
  return line.str();
}

// Enums: tables of numbers in the class table.
std::vector<std::string> Enums(lua_State* L, const ClassInfo& cls) {
  std::vector<std::string> lines;
  if (cls.classTable == LUA_NOREF) return lines;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.classTable);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE) {
      // EnumText expects its table on top of the stack, which here is the value lua_next has just
      // pushed.
      const std::string text = EnumText(L, cls.name + "." + lua_tostring(L, -2));
      if (!text.empty()) lines.push_back("- " + text);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// "(from, to, seconds)": a Lua function's parameter names, from the debug
// library (LuaJIT reads them from the function itself).
std::string LuaParameters(lua_State* L, int fn) {
  // The chunk gets the function as its one argument. A function (a, b, ...) gives "(a, b, ...)";
  // where getinfo reports no nparams, no names are listed.
  static const char* kNames =
      "local f = ...; local info = debug.getinfo(f, 'u'); local names = {}\n"
      "for i = 1, info.nparams or 0 do names[i] = debug.getlocal(f, i) end\n"
      "if info.isvararg then names[#names + 1] = '...' end\n"
      "return '(' .. table.concat(names, ', ') .. ')'";
  // Makes a relative index absolute before anything is pushed: with 7 values on the stack, -1
  // becomes 7 and still means the function once the chunk lies above it.
  if (fn < 0) fn = lua_gettop(L) + fn + 1;
  if (luaL_loadstring(L, kNames) != 0) {
    lua_pop(L, 1);
    return "(...)";
  }
  lua_pushvalue(L, fn);
  std::string out = "(...)";
  // A failed call leaves an error message where the result would be, so one pop fits both outcomes
  // and "(...)" stays as the answer.
  if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) out = lua_tostring(L, -1);
  lua_pop(L, 1);
  return out;
}

// Functions written in Lua in the global table of a class (the automation
// actions are).
std::vector<Entry> LuaFunctions(lua_State* L, const ClassInfo& cls) {
  std::vector<Entry> lines;
  lua_getglobal(L, cls.name.c_str());
  // A class need not have a global table of its name; without one there is nothing to walk.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return lines;
  }
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // C functions are passed over here: WriteClass lists the bound ones from the class records.
    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
      const std::string name = lua_tostring(L, -2);
      lines.push_back({"- `" + cls.name + "." + name + LuaParameters(L, -1) + "`", "3" + name});
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return lines;
}

// "enum `TextAlign`: UpperLeft = 0, ..." for a table of numbers, else "table `Name`".
std::string GlobalTable(lua_State* L, const std::string& name) {
  // The name must be that of a table, since EnumText walks the value without a check.
  // LuaApiReference passes only names it has seen hold tables.
  lua_getglobal(L, name.c_str());
  const std::string text = EnumText(L, name);
  lua_pop(L, 1);
  return text.empty() ? "table `" + name + "`" : text;
}

// Writes one class section: heading and kind, then members sorted by group and name, then enums,
// then what the component registry knows under the same name.
void WriteClass(std::ostream& out, lua_State* L, const ClassInfo& cls) {
  out << "### " << cls.name << "\n\n";
  if (cls.isStatic) out << "A global table of functions.";
  else out << (cls.engineObject ? "An engine object." : "A record.");
  if (cls.base) out << " Derives from `" << cls.base->name << "`.";
  out << "\n\n";

  // Accessors are set aside first, so that a property with both a getter and a setter gets one
  // line instead of two.
  std::map<std::string, std::string> getters, setters;  // name -> signature
  std::vector<Entry> lines;
  for (const auto& [key, record] : cls.records) {
    // A record's key is a slot digit followed by the member's name: "2Find" is slot value 2 and
    // the name "Find".
    const auto slot = static_cast<Slot>(key[0] - '0');
    const std::string name = key.substr(1);
    switch (slot) {
      case Slot::Getter:
      case Slot::StaticGetter: getters[name] = Signatures(L, *record); break;
      case Slot::Setter:
      case Slot::StaticSetter: setters[name] = Signatures(L, *record); break;
      case Slot::Method: lines.push_back({"- `obj:" + name + Signatures(L, *record) + "`", "2" + name}); break;
      case Slot::Static:
        lines.push_back({"- `" + cls.name + "." + name + Signatures(L, *record) + "`", "3" + name});
        break;
    }
  }
  // Only the name of a getter is printed. When a setter of that name exists its signature is
  // shown, as it tells what may be assigned.
  for (const auto& [name, signature] : getters) {
    const auto set = setters.find(name);
    const std::string owner = cls.isStatic ? cls.name : "obj";
    lines.push_back({"- `" + owner + "." + name + "`" +
                         (set == setters.end() ? " (read-only)" : " (read and write: " + set->second + ")"),
                     "1" + name});
  }
  // Setters that have a getter were written by the loop above, so only the others are left.
  for (const auto& [name, signature] : setters)
    if (!getters.count(name)) lines.push_back({"- `obj." + name + " = " + signature + "` (write-only)", "1" + name});
  for (auto& line : LuaFunctions(L, cls)) lines.push_back(std::move(line));
  for (const std::string& name : Keys(L, cls.constants))
    lines.push_back({"- constant `" + cls.name + "." + name + "`", "0" + name});
  // The group digit is compared before the name, so "1zoom" comes before "2Add".
  std::sort(lines.begin(), lines.end(), [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });
  for (const auto& line : lines) out << line.line << "\n";
  for (const auto& line : Enums(L, cls)) out << line << "\n";

  // What the component registry adds: the fields a template sets and the
  // methods SendMessage and clip events reach.
  if (const engine::ComponentType* type = engine::ComponentRegistry::Find(cls.name)) {
    std::vector<std::string> fields, messages;
    // Inherited fields are left out; only those this type declares itself are listed. The same
    // holds for the messages below.
    for (const auto& field : type->fields())
      if (field.declaredBy == type) fields.push_back("`" + field.name + "` (" + field.type.Describe() + ")");
    for (const auto& method : type->methods())
      if (method.message && method.declaredBy == type) messages.push_back("`" + method.name + "`");
    // Drops repeats that stand next to each other, so that overloads registered in a row give one
    // name.
    messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
    // Writes nothing for an empty list, so a type without fields or messages gets no bare label.
    auto list = [&](const char* what, const std::vector<std::string>& items) {
      if (items.empty()) return;
      out << "- " << what << ":";
      for (size_t i = 0; i < items.size(); ++i) out << (i ? ", " : " ") << items[i];
      out << "\n";
    };
    list("template fields", fields);
    list("messages (SendMessage, clip events)", messages);
  }
  out << "\n";
}

}  // namespace

// Without a Lua manager or state the result is just the introduction. The teardown at the end runs
// in the reverse order of the setup: host object, player, shell.
std::string LuaApiReference() {
  shell::Install();
  engine::Player player(std::make_unique<engine::ManualClock>());
  // The state the game's scripts get: the Lua manager's, with every binder.
  auto* host = engine::SceneObject::Create("LuaApiReference");
  auto* manager = host->AddComponent<framework::LuaManager>();
  lua::State* state = manager ? manager->state() : nullptr;
  std::ostringstream out;
  out << "# Lua API reference\n\n"
         "What game scripts can use: the classes, properties, methods, enums and global functions of the\n"
         "Lua state the shell gives them, with the template fields and messages of each component type.\n"
         "Generated by `appcradle --lua-api` from the binding tables and the component registry; do not\n"
         "edit (a test fails when this file is out of date: `build/bin/appcradle --lua-api >\n"
         "docs/lua-api.md`). Argument lists are as the bindings check them. The Lua 5.1 standard library\n"
         "and LuaJIT's own modules are not repeated here.\n\n"
         "`obj.name` is a property of an object, `obj:Name(...)` a method, `Class.Name(...)` a function\n"
         "of the class table.\n\n";
  if (state) {
    lua_State* L = state->L();
    std::vector<const ClassInfo*> classes;
    std::set<std::string> classNames;
    for (const auto& cls : state->core().classes) {
      // The pointers are borrowed from the state's own list, so they are used up before the host
      // object is destroyed below.
      classes.push_back(cls.get());
      classNames.insert(cls->name);
    }
    std::sort(classes.begin(), classes.end(), [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });

    // Globals that are no class: the shell's own functions and tables.
    std::vector<std::string> functions, tables;
    // The globals table is reached through a pseudo-index in Lua 5.1; pushing it lets the walk
    // address it from the top like any other table.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        const std::string name = lua_tostring(L, -2);
        // Class tables are globals too, but they get their own sections further down.
        if (!StandardGlobals().count(name) && !classNames.count(name)) {
          if (lua_isfunction(L, -1)) functions.push_back(name);
          else if (lua_istable(L, -1)) tables.push_back(name);
        }
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(functions.begin(), functions.end());
    std::sort(tables.begin(), tables.end());
    out << "## Global functions and tables\n\n";
    for (const auto& f : functions) out << "- `" << f << "(...)`\n";
    // Runs after the walk over the globals has ended, since GlobalTable fetches each table anew by
    // its name.
    for (const auto& t : tables) out << "- " << GlobalTable(L, t) << "\n";
    if (functions.empty() && tables.empty()) out << "(none besides the classes below)\n";
    out << "\n## Classes\n\n";
    for (const ClassInfo* cls : classes) WriteClass(out, L, *cls);
  }
  engine::Object::DestroyImmediate(host);
  player.Shutdown();
  shell::Uninstall();
  return out.str();
}

}  // namespace app
