// Lua classes walked out of component descriptions. Values cross as the
// registry's FieldValue, converted by the field's ValueType with the same
// rules (and error texts) as the typed bindings of stack.h.
#include "lua/engine_view/described_lua.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/event.h"
#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"

namespace lua {

namespace {

using engine::ComponentType;
using engine::EventBase;
using engine::FieldInfo;
using engine::FieldValue;
using engine::MethodInfo;
using engine::Object;
using engine::ValueType;
using Kind = engine::ValueType::Kind;

// ---- values ---------------------------------------------------------------

bool Convertible(const ValueType& t);

// A struct is a table of its fields by name; a field holding persistent
// listeners reads as nil.
bool StructConvertible(const ValueType& t) {
  // Without a field table there are no names to key the Lua table by, so such a struct counts as
  // inconvertible.
  if (!t.structTable) return false;
  // One field that cannot cross rules out the whole struct. Event fields are let through, because
  // both directions handle them apart: pushed as nil, read back as the default.
  for (auto& f : t.structTable->fields)
    if (f.type.kind != Kind::Event && !Convertible(f.type)) return false;
  return true;
}

// Values holding persistent listeners: scripts read them but cannot write
// them whole (the listeners would be lost).
bool HoldsListeners(const ValueType& t) {
  // The search goes down through lists and structs: for a list of structs with one event field it
  // passes the List case, then the Struct case, and ends here with true. AddProperty gives such a
  // field no setter.
  if (t.kind == Kind::Event) return true;
  if (t.kind == Kind::List) return t.element && HoldsListeners(*t.element);
  if (t.kind == Kind::Struct && t.structTable)
    for (auto& f : t.structTable->fields)
      if (HoldsListeners(f.type)) return true;
  return false;
}

// The gate for what gets bound: AddProperty, AddStaticProperty and AddMethod leave out a member
// whose type fails here. ValueName and GetValue rely on that when they dereference t.element and
// t.structTable unchecked, so a kind allowed here needs a case in each of the value functions.
bool Convertible(const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::Float:
    case Kind::String:
    case Kind::Vector2:
    case Kind::Vector3:
    case Kind::Vector4:
    case Kind::Quaternion:
    case Kind::Color:
    case Kind::Enum:
    case Kind::Reference:
    case Kind::Asset: return true;
    case Kind::List: return t.element && Convertible(*t.element);
    case Kind::Struct: return StructConvertible(t);
    default: return false;  // events have handles
  }
}

// The type's name as error texts and overload lists show it. Int, Float and Enum share one name
// because a Lua script passes a plain number for each of them.
std::string ValueName(lua_State* L, const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool: return Stack<bool>::Name(L);
    case Kind::Int:
    case Kind::Float:
    case Kind::Enum: return "number";
    case Kind::String: return Stack<std::string>::Name(L);
    case Kind::Vector2: return Stack<engine::Vector2>::Name(L);
    case Kind::Vector3: return Stack<engine::Vector3>::Name(L);
    case Kind::Vector4:
    case Kind::Quaternion: return Stack<engine::Vector4>::Name(L);
    case Kind::Color: return Stack<engine::Color>::Name(L);
    // Nested lists nest in the name too: a list of lists of floats reads "table of table of
    // number".
    case Kind::List: return "table of " + ValueName(L, *t.element);
    default: return t.typeName;
  }
}

// An engine object of the named type (nil and destroyed objects read as
// null), scored as Stack<T*> scores it.
int MatchObject(lua_State* L, int idx, const std::string& typeName) {
  // nil fits a parameter of any object type, but only weakly, so that it need not outweigh a form
  // that takes the value more closely.
  if (lua_isnoneornil(L, idx)) return detail::kWeakMatch;
  detail::Box* box = detail::ToBox(L, idx);
  if (!box || !box->cls || !box->cls->engineObject) return detail::kNoMatch;
  // Tested before IsA, which needs a live object. A destroyed object therefore matches whatever
  // type is asked for, and GetValue turns it into null.
  if (!box->LockObject()) return detail::kWeakMatch;
  if (!box->object->IsA(typeName)) return detail::kNoMatch;
  // An object whose Lua class bears the very name asked for is exact; one that passes IsA under
  // another class name, such as a derived type, counts as converted.
  return box->cls->name == typeName ? detail::kExactMatch : detail::kConvertMatch;
}

// Scores one stack value against a type; zero means no match, and callers test for just that.
// Tables are judged only by being tables: what is inside them is checked later by GetValue, so two
// overloads that differ only in element type score the same.
int MatchValue(lua_State* L, int idx, const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool: return Stack<bool>::Match(L, idx);
    case Kind::Int:
    case Kind::Float:
    case Kind::Enum: return detail::MatchNumber(L, idx);
    case Kind::String: return detail::MatchString(L, idx);
    case Kind::Vector2: return Stack<engine::Vector2>::Match(L, idx);
    case Kind::Vector3: return Stack<engine::Vector3>::Match(L, idx);
    case Kind::Vector4:
    case Kind::Quaternion: return Stack<engine::Vector4>::Match(L, idx);
    case Kind::Color: return Stack<engine::Color>::Match(L, idx);
    case Kind::Struct: return lua_istable(L, idx) ? detail::kExactMatch : detail::kNoMatch;
    case Kind::Reference:
    case Kind::Asset: return MatchObject(L, idx, t.typeName);
    case Kind::List: return lua_istable(L, idx) ? detail::kExactMatch : detail::kNoMatch;
    default: return detail::kNoMatch;
  }
}

// Throws detail::ConversionError as Stack<T>::Get does.
FieldValue GetValue(lua_State* L, int idx, const ValueType& t) {
  // Callers match the value first, yet the table and object cases check again, because Match looks
  // only at the surface and nested values arrive here by recursion.
  switch (t.kind) {
    case Kind::Bool: return FieldValue::Of<bool>(Stack<bool>::Get(L, idx));
    case Kind::Int:
    case Kind::Enum: return FieldValue::Of<int>(Stack<int>::Get(L, idx));
    case Kind::Float: return FieldValue::Of<float>(Stack<float>::Get(L, idx));
    case Kind::String: return FieldValue::Of<std::string>(Stack<std::string>::Get(L, idx));
    case Kind::Vector2: return FieldValue::Of<engine::Vector2>(Stack<engine::Vector2>::Get(L, idx));
    case Kind::Vector3: return FieldValue::Of<engine::Vector3>(Stack<engine::Vector3>::Get(L, idx));
    case Kind::Vector4: return FieldValue::Of<engine::Vector4>(Stack<engine::Vector4>::Get(L, idx));
    // Lua has no rotation type of its own here: a quaternion is read as the same four-number table
    // as a Vector4 and copied component by component.
    case Kind::Quaternion: {
      const engine::Vector4 v = Stack<engine::Vector4>::Get(L, idx);
      return FieldValue::Of<engine::Quaternion>(engine::Quaternion{v.x, v.y, v.z, v.w});
    }
    case Kind::Struct: {
      // Fields the table leaves out keep a default-made struct's values.
      if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, ValueName(L, t));
      // The pushes below would shift a relative index, so it is made absolute: with 5 values on
      // the stack, -1 becomes 5 + -1 + 1 = 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, do
      // not move and stay as they are.
      if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
      // The defaults are a list in the same order as the fields, so one index serves both.
      const auto* defaults = t.structTable->defaults.As<FieldValue::List>();
      FieldValue::List out;
      for (size_t i = 0; i < t.structTable->fields.size(); ++i) {
        const FieldInfo& f = t.structTable->fields[i];
        // Pops the field's value at the end of each round, also on continue and on a throw, so the
        // stack does not grow with the number of fields.
        detail::TopRestorer restore(L);
        lua_getfield(L, idx, f.name.c_str());
        if (lua_isnil(L, -1) || f.type.kind == Kind::Event) {
          // Something is pushed even for a field left out, since the result is read by position:
          // skipping one would shift each later field. With no default at that position an empty
          // FieldValue holds the place.
          out.push_back(defaults && i < defaults->size() ? (*defaults)[i] : FieldValue{});
          continue;
        }
        // Checked here rather than left to the recursive call so that the message can name the
        // field.
        if (!MatchValue(L, -1, f.type))
          throw detail::ConversionError("field '" + f.name + "': " + ValueName(L, f.type) + " expected, got " +
                                        detail::TypeNameAt(L, -1));
        out.push_back(GetValue(L, -1, f.type));
      }
      return FieldValue::Of<FieldValue::List>(std::move(out));
    }
    case Kind::Color: return FieldValue::Of<engine::Color>(Stack<engine::Color>::Get(L, idx));
    case Kind::Reference:
    case Kind::Asset: {
      // Holds the object until the value is made, so it cannot be destroyed between the type check
      // and the wrapping below.
      std::shared_ptr<const Object> alive;
      if (!lua_isnil(L, idx)) {
        detail::Box* box = detail::ToBox(L, idx);
        bool fits = box && box->cls && box->cls->engineObject;
        if (fits) alive = box->LockObject();  // null when destroyed: reads as null
        // Only a live object is asked for its type. For a destroyed one fits stays true, so it
        // passes as null instead of raising an error.
        if (alive && !alive->IsA(t.typeName)) fits = false;
        if (!fits) detail::ThrowExpected(L, idx, t.typeName);
      }
      auto* raw = const_cast<Object*>(alive.get());
      // The two kinds differ in ownership: a Reference is stored as a Ref, which does not keep its
      // object alive, while an Asset shares ownership through the shared_ptr.
      if (t.kind == Kind::Reference) return FieldValue::Of<engine::Ref<Object>>(engine::Ref<Object>(raw));
      return FieldValue::Of<std::shared_ptr<Object>>(std::const_pointer_cast<Object>(alive));
    }
    case Kind::List: {
      if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, ValueName(L, t));
      if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
      FieldValue::List out;
      // Reads from 1 up to the first nil, so {7, 8, nil, 9} gives two elements and an empty table
      // an empty list. Raw access also means metamethods of the table are not consulted, unlike
      // the struct fields above.
      for (int i = 1;; ++i) {
        detail::TopRestorer restore(L);
        lua_rawgeti(L, idx, i);
        if (lua_isnil(L, -1)) break;
        // The position in the message is the Lua one, counted from 1: a bad second entry in a list
        // of floats starts with "element 2: number expected".
        if (!MatchValue(L, -1, *t.element))
          throw detail::ConversionError("element " + std::to_string(i) + ": " + ValueName(L, *t.element) +
                                        " expected, got " + detail::TypeNameAt(L, -1));
        out.push_back(GetValue(L, -1, *t.element));
      }
      return FieldValue::Of<FieldValue::List>(std::move(out));
    }
    // Event values end here; Convertible keeps types that contain them outside a struct from being
    // bound.
    default: throw detail::ConversionError("no Lua conversion for " + t.Describe());
  }
}

void PushFieldValue(lua_State* L, const FieldValue& value);

// As PushFieldValue, with structs (lists of their fields' values) as
// tables of their fields by name.
void PushTypedValue(lua_State* L, const FieldValue& value, const ValueType& t) {
  // A struct and a list are both stored as FieldValue::List, so only the type can tell which kind
  // of table to make.
  const auto* list = value.As<FieldValue::List>();
  if (list && t.kind == Kind::Struct && t.structTable) {
    const auto& fields = t.structTable->fields;
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    // Stops at the shorter of the two, so a value with fewer entries than the type has fields
    // leaves the rest absent, which scripts read as nil.
    for (size_t i = 0; i < fields.size() && i < list->size(); ++i) {
      PushTypedValue(L, (*list)[i], fields[i].type);
      lua_setfield(L, -2, fields[i].name.c_str());
    }
    return;
  }
  if (list && t.kind == Kind::List && t.element) {
    lua_createtable(L, static_cast<int>(list->size()), 0);
    for (size_t i = 0; i < list->size(); ++i) {
      PushTypedValue(L, (*list)[i], *t.element);
      // Shifts from the vector's count from 0 to Lua's from 1; the call also pops the element,
      // leaving the table on top for the next round.
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return;
  }
  PushFieldValue(L, value);
}

// Chooses the push by what the value holds, with no type to consult. It leaves exactly one value
// on the stack in each branch, which the callers' return counts depend on.
void PushFieldValue(lua_State* L, const FieldValue& value) {
  std::visit(
      [L](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // An empty value and a set of persistent calls have no form in Lua, so both become nil.
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, FieldValue::Calls>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<T, engine::Vector4> || std::is_same_v<T, engine::Quaternion>) {
          detail::PushVectorTable(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
        } else if constexpr (std::is_same_v<T, engine::Ref<Object>>) {
          detail::PushObject(L, v.Get(), typeid(Object));
        } else if constexpr (std::is_same_v<T, std::shared_ptr<Object>>) {
          detail::PushObject(L, v.get(), typeid(Object));
        } else if constexpr (std::is_same_v<T, FieldValue::List>) {
          // With no field names at hand, the entries get the keys 1 to n.
          lua_createtable(L, static_cast<int>(v.size()), 0);
          for (size_t i = 0; i < v.size(); ++i) {
            PushFieldValue(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
          }
        } else {
          Stack<T>::Push(L, v);
        }
      },
      value.value);
}

// ---- overloads ------------------------------------------------------------

// One bound form of a described member. `run` gets the object the call is
// on (null for a class-level one) and the converted arguments, pushes its
// results and returns their count.
class Described final : public detail::Overload {
 public:
  using Run = std::function<int(lua_State* L, Object* self, const std::vector<FieldValue>& args)>;

  Described(std::vector<ValueType> params, Run run, bool classLevel)
      : params_(std::move(params)), run_(std::move(run)), classLevel_(classLevel) {
    // There are no optional parameters: a call fits only with the exact count, once Trim has
    // dropped surplus nils.
    minArgs = maxArgs = static_cast<int>(params_.size());
  }

  int Match(lua_State* L, int base, int nargs) const override {
    nargs = Trim(L, base, nargs);
    if (nargs != maxArgs) return 0;
    // Starts at 1 so that a form without parameters, such as a getter, still reports a match, 0
    // being the sign for none. Two arguments scoring a and b give 1 + a + b.
    int score = 1;
    for (int i = 0; i < nargs; ++i) {
      const int s = MatchValue(L, base + i, params_[static_cast<size_t>(i)]);
      if (s == 0) return 0;
      score += s;
    }
    return score;
  }

  int Invoke(lua_State* L, void* /*self: checked by the entry*/, int base, int nargs,
             const std::string& name) override {
    // Must trim as Match did, or surplus nils would index past the end of params_.
    nargs = Trim(L, base, nargs);
    std::vector<FieldValue> args;
    args.reserve(params_.size());
    for (int i = 0; i < nargs; ++i) {
      try {
        args.push_back(GetValue(L, base + i, params_[static_cast<size_t>(i)]));
      } catch (const detail::ConversionError& e) {
        // Adds the argument's position, from 1, and the function's name, which GetValue does not
        // know.
        throw detail::BindingError(detail::ArgumentMessage(i + 1, name, e.what()));
      }
    }
    // The entry has checked the object at base - 1 and keeps it alive.
    Object* self = classLevel_ ? nullptr : detail::ToBox(L, base - 1)->object;
    // Reached only after all arguments are converted, so a bad one stops the call before the
    // engine object is touched.
    return run_(L, self, args);
  }

  // For a float and a list of floats this gives "(number, table of number)".
  std::string Describe(lua_State* L) const override {
    std::string out = "(";
    for (size_t i = 0; i < params_.size(); ++i) out += (i ? ", " : "") + ValueName(L, params_[i]);
    return out + ")";
  }

  // Goes through the same tests as Match to find the first that fails: too many arguments, then
  // from left to right a missing or unfitting one. With two parameters and one good argument, the
  // message is about argument 2, "got no value".
  std::string Mismatch(lua_State* L, int base, int nargs, const std::string& name) const override {
    nargs = Trim(L, base, nargs);
    if (nargs > maxArgs) return detail::TooManyArgumentsMessage(name, maxArgs, nargs);
    for (int i = 0; i < maxArgs; ++i) {
      const std::string expected = ValueName(L, params_[static_cast<size_t>(i)]);
      if (i >= nargs) return detail::ArgumentMessage(i + 1, name, expected + " expected, got no value");
      if (!MatchValue(L, base + i, params_[static_cast<size_t>(i)]))
        return detail::ArgumentMessage(i + 1, name, expected + " expected, got " + detail::TypeNameAt(L, base + i));
    }
    // Left for the case where each argument fits on its own.
    return "bad arguments to '" + name + "'";
  }

 private:
  // Drops nils beyond the parameter count only: with one parameter, f(1, nil, nil) goes from 3 to
  // 1, while with two, f(1, nil) keeps its nil as a real argument.
  int Trim(lua_State* L, int base, int nargs) const {
    while (nargs > maxArgs && lua_isnil(L, base + nargs - 1)) --nargs;
    return nargs;
  }

  std::vector<ValueType> params_;
  Run run_;
  bool classLevel_;
};

void Add(lua_State* L, detail::ClassInfo* cls, detail::Slot slot, const std::string& name,
         std::vector<ValueType> params, Described::Run run) {
  // Of the slots used here only a static getter has no object before its arguments, so only there
  // does Invoke pass a null self.
  const bool classLevel = slot == detail::Slot::StaticGetter;
  detail::AddOverload(L, cls, slot, name, std::make_unique<Described>(std::move(params), std::move(run), classLevel));
}

// ---- events ---------------------------------------------------------------

// What a script holds for `control.onX`: the control, weakly, and its
// event. The event lives inside the control, so it is only touched while
// the control is alive.
template <class... A>
struct EventHandle {
  engine::Ref<Object> owner;
  // Points into the owner and does not keep it alive; go through Get, which checks the owner
  // first.
  engine::Event<A...>* event = nullptr;

  engine::Event<A...>& Get() const {
    Object* o = owner.Get();
    // A null event, left when EventGetter's cast fails, raises the same error as a destroyed
    // owner.
    if (!o || !event) throw std::runtime_error("attempt to use the event of a destroyed control");
    return *event;
  }
};

template <class... A>
void BindEventClass(lua_State* L, const char* name) {
  using H = EventHandle<A...>;
  detail::Core* core = detail::CoreOf(L);
  // Many fields share one handle type, so the class is made by the first and reused by the rest.
  if (core && core->FindClass(typeid(H))) return;
  Class<H>(L, name)
      .Method("AddListener",
              [](H& h, Function fn) {
                if (!fn) throw std::runtime_error("AddListener needs a function");
                // The listener may be copied; through the shared pointer its copies refer to one
                // held function, released with the last of them.
                auto held = std::make_shared<Function>(std::move(fn));
                h.Get().AddListener([held](A... args) { held->TryCall(args...); });
              })
      .Method("RemoveAllListeners", [](H& h) { h.Get().RemoveAllListeners(); })
      .Method("Invoke", [](H& h, A... args) { h.Get().Invoke(args...); })
      .Property("listenerCount", [](H& h) { return h.Get().listenerCount(); })
      .Property("persistentCount", [](H& h) { return h.Get().TemplateListenerCount(); });
}

template <class... A>
Described::Run EventGetter(lua_State* L, const char* className, std::function<EventBase*(void*)> access) {
  // The handle class has to exist before the getter first pushes a handle, so it is bound now and
  // not on first read.
  BindEventClass<A...>(L, className);
  return [access = std::move(access)](lua_State* L, Object* self, const std::vector<FieldValue>&) {
    // The accessor returns the untyped base. If the event's real arguments differ from the
    // described ones the cast gives null, and using the handle then throws instead of misreading
    // the event.
    auto* event = dynamic_cast<engine::Event<A...>*>(access(self));
    detail::PushValue(L, EventHandle<A...>{engine::Ref<Object>(self), event});
    return 1;
  };
}

// The handle getter of an event field, or null when scripts have no handle
// for its arguments.
Described::Run EventProperty(lua_State* L, const FieldInfo& field) {
  using P = engine::ValueType::Kind;
  const auto& args = field.type.eventArguments;
  if (args.empty()) return EventGetter<>(L, "UIEvent", field.event);
  // A null result makes AddProperty add no member for the event.
  if (args.size() != 1) return nullptr;
  switch (args[0].kind) {
    case P::Bool: return EventGetter<bool>(L, "UIEvent_bool", field.event);
    case P::Int: return EventGetter<int>(L, "UIEvent_int", field.event);
    case P::Float: return EventGetter<float>(L, "UIEvent_float", field.event);
    case P::String: return EventGetter<std::string>(L, "UIEvent_string", field.event);
    case P::Vector2: return EventGetter<engine::Vector2>(L, "UIEvent_Vector2", field.event);
    default: return nullptr;
  }
}

// ---- classes --------------------------------------------------------------

void AddProperty(lua_State* L, detail::ClassInfo* cls, const FieldInfo& field, bool scriptOnly) {
  if (field.type.kind == Kind::Event) {
    if (!field.event) return;
    if (auto getter = EventProperty(L, field)) Add(L, cls, detail::Slot::Getter, field.name, {}, std::move(getter));
    return;
  }
  if (!Convertible(field.type)) return;
  // A script accessor, where given, replaces the plain one. Accessor and type are captured by
  // value, so the getter does not depend on the FieldInfo afterwards.
  Add(L, cls, detail::Slot::Getter, field.name, {},
      [get = field.scriptGet ? field.scriptGet : field.get, type = field.type](lua_State* L, Object* self,
                                                                               const std::vector<FieldValue>&) {
        PushTypedValue(L, get(self), type);
        return 1;
      });
  auto set = field.scriptSet ? field.scriptSet : field.set;
  if ((!set && scriptOnly) || HoldsListeners(field.type)) return;  // read-only
  // The single parameter type makes Match demand exactly one value, so args.at(0) is present when
  // the setter runs.
  Add(L, cls, detail::Slot::Setter, field.name, {field.type},
      [set = std::move(set)](lua_State*, Object* self, const std::vector<FieldValue>& args) {
        set(self, args.at(0));
        return 0;
      });
}

void AddStaticProperty(lua_State* L, detail::ClassInfo* cls, const FieldInfo& property) {
  if (!Convertible(property.type)) return;
  Add(L, cls, detail::Slot::StaticGetter, property.name, {},
      [get = property.get](lua_State* L, Object*, const std::vector<FieldValue>&) {
        // There is no instance to read from, hence the null. Only a getter is added for these.
        PushFieldValue(L, get(nullptr));
        return 1;
      });
}

void AddMethod(lua_State* L, detail::ClassInfo* cls, const MethodInfo& method) {
  // A single parameter that cannot cross leaves the whole method out.
  for (auto& p : method.params)
    if (!Convertible(p)) return;
  Add(L, cls, detail::Slot::Method, method.name, method.params,
      [call = method.call, returns = method.returns](lua_State* L, Object* self, const std::vector<FieldValue>& args) {
        // self is non-null here, since the Method slot is not class-level. The result is fetched
        // even when the method returns nothing, and then dropped.
        FieldValue result = call(*self, args);
        if (!returns) return 0;
        PushFieldValue(L, result);
        return 1;
      });
}

void AddEnum(lua_State* L, detail::ClassInfo* cls, const engine::TypeEnum& e) {
  if (!e.table) return;
  // An enum that is not global becomes a table within the class; a global one is built by hand
  // below.
  if (!e.global) {
    std::vector<std::pair<std::string, lua_Number>> entries;
    for (auto& [k, v] : e.table->values) entries.emplace_back(k, static_cast<lua_Number>(v));
    detail::SetEnum(L, cls, e.scriptName, entries);
    return;
  }
  detail::TopRestorer restore(L);
  // The name goes on the stack before the table because lua_rawset expects the key under the
  // value.
  lua_pushlstring(L, e.scriptName.data(), e.scriptName.size());
  lua_createtable(L, 0, static_cast<int>(e.table->values.size()));
  for (auto& [k, v] : e.table->values) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    lua_setfield(L, -2, k.c_str());
  }
  // The raw write does not trigger a __newindex set on the globals table.
  lua_rawset(L, LUA_GLOBALSINDEX);
}

detail::ClassInfo* BindType(lua_State* L, const ComponentType& type) {
  detail::Core* core = detail::CoreOf(L);
  if (!core) throw std::logic_error("Lua bindings need an open lua::State");
  // Ends the recursion at a base that is already bound, and returns the class untouched, so
  // members are not added twice.
  if (detail::ClassInfo* existing = core->FindClass(type.cppType())) return existing;
  if (!type.cast())
    throw std::logic_error("component type '" + type.name() +
                           "' cannot have a Lua class: register it with RegisterComponent");
  // Recurses up the chain first, since SetBase needs the finished base class; a type without a
  // base skips that step.
  detail::ClassInfo* base = type.base() ? BindType(L, *type.base()) : nullptr;
  detail::ClassInfo* cls = detail::OpenClass(L, type.cppType(), type.name(), true, false, type.cast());
  if (base) detail::SetBase(L, cls, base, nullptr);  // engine objects convert by their own cast
  // Inherited members are the base class's already.
  for (auto& f : type.fields())
    if (f.declaredBy == &type) AddProperty(L, cls, f, false);
  for (auto& p : type.scriptProperties())
    if (p.declaredBy == &type) AddProperty(L, cls, p, true);
  for (auto& m : type.methods())
    if (m.declaredBy == &type) AddMethod(L, cls, m);
  // Unlike the members above, static properties and enums are added as the type lists them, with
  // no declaredBy test.
  for (auto& p : type.staticProperties()) AddStaticProperty(L, cls, p);
  for (auto& e : type.enums()) AddEnum(L, cls, e);
  // The extras run last, so they find the class with its base and described members in place.
  engine::ScriptFace face{L, cls};
  for (auto& extra : type.scriptExtras()) extra.add(face);
  return cls;
}

}  // namespace

void BindDescribed(State& state, const ComponentType& type) { BindType(detail::BuilderState(state), type); }

void BindComponentClasses(State& state) {
  // The registry's order does not matter: BindType makes missing bases itself and skips those it
  // has made when their turn comes.
  for (const ComponentType* type : engine::ComponentRegistry::All()) BindDescribed(state, *type);
}

void BindDescribed(State& state, std::string_view typeName) {
  const ComponentType* type = engine::ComponentRegistry::Find(typeName);
  if (!type) throw std::logic_error("no component type '" + std::string(typeName) + "' is registered");
  BindDescribed(state, *type);
}

}  // namespace lua
