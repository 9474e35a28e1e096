/*
 * Keeps the process-wide table of component types and turns a target plus a method name into a
 * call that an event can store. BeginType creates or restarts a ComponentType, the Add functions
 * fill its lists, and the lookups hand out pointers to it. A derived type starts from copies of
 * its base's lists, so the base should be complete before the derived type is registered. The
 * mutex guards the registry's containers, not the contents of a ComponentType, so descriptions
 * must be filled before other threads read them. MakePersistentCall builds on the lookups: it
 * picks an overload by argument kind and binds it.
 */
#include "engine/templates/component_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "engine/scene_object.h"

namespace engine {

namespace {

// `types` owns the objects and the two maps index them. Entries are added but not removed, so a
// pointer handed out stays valid after the lock is released.
struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<ComponentType>> types;  // stable addresses: derived types point at bases
  std::map<std::string, ComponentType*, std::less<>> byName;
  std::unordered_map<std::type_index, ComponentType*> byType;
};

Registry& Raw() {
  static Registry* registry = new Registry();  // never destroyed: lookups may run during static shut-down
  return *registry;
}

}  // namespace

// Linear search; on a duplicate name the field added first wins, since StructBuilder::Field
// appends without checking.
const FieldInfo* StructTable::Find(std::string_view fieldName) const {
  for (auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

ComponentType::ComponentType(std::string name, std::type_index cppType, const ComponentType* base,
                             std::function<std::shared_ptr<Component>()> factory, ObjectCast cast)
    : name_(std::move(name)), cppType_(cppType), base_(base), factory_(std::move(factory)), cast_(cast) {
  ResetToBase();
}

// Takes a snapshot: members added to the base later do not reach this type. Enums, static
// properties and script extras start empty because they belong to the type that registered them.
void ComponentType::ResetToBase() {
  fields_ = base_ ? base_->fields_ : std::vector<FieldInfo>{};
  scriptProperties_ = base_ ? base_->scriptProperties_ : std::vector<FieldInfo>{};
  methods_ = base_ ? base_->methods_ : std::vector<MethodInfo>{};
  enums_.clear();
  staticProperties_.clear();
  scriptExtras_.clear();
}

// Compares names up the base chain. Object is not part of that chain (BeginType records it as no
// base), so callers that accept "Object" handle it themselves.
bool ComponentType::IsA(std::string_view typeName) const {
  for (const ComponentType* t = this; t; t = t->base_)
    if (t->name_ == typeName) return true;
  return false;
}

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
  for (auto& f : fields_)
    if (f.name == fieldName) return &f;
  return nullptr;
}

// The pointers lead into `methods_` and go stale once a method is added or the type is reset.
std::vector<const MethodInfo*> ComponentType::FindMethods(std::string_view methodName) const {
  std::vector<const MethodInfo*> out;
  for (auto& m : methods_)
    if (m.name == methodName) out.push_back(&m);
  return out;
}

const MethodInfo* ComponentType::FindMessage(std::string_view methodName) const {
  const MethodInfo* plain = nullptr;
  for (auto& m : methods_) {
    if (!m.message || m.name != methodName) continue;
    if (m.params.size() == 1 && m.params.front().kind == ValueType::Kind::String) return &m;
    // Keeps the first overload without a text parameter, but goes on looking, as one taking the
    // text may be registered after it.
    plain = plain ? plain : &m;
  }
  return plain;
}

void ComponentType::AddField(FieldInfo field) {
  field.declaredBy = this;
  // Erasing before appending moves a re-registered name to the end: with inherited fields a, b,
  // registering a again gives b, a. Code that walks the fields in order then handles a after b.
  std::erase_if(fields_, [&](const FieldInfo& f) { return f.name == field.name; });
  fields_.push_back(std::move(field));
}

void ComponentType::AddScriptProperty(FieldInfo property) {
  property.declaredBy = this;
  std::erase_if(scriptProperties_, [&](const FieldInfo& f) { return f.name == property.name; });
  scriptProperties_.push_back(std::move(property));
}

namespace {
// Recurses into list elements, so a list of ints and a list of floats differ although both have
// the same outer kind.
bool SameType(const ValueType& a, const ValueType& b) {
  if (a.kind != b.kind || a.typeName != b.typeName) return false;
  if (a.element && b.element) return SameType(*a.element, *b.element);
  return !a.element && !b.element;
}
bool SameParameters(const MethodInfo& a, const MethodInfo& b) {
  if (a.params.size() != b.params.size()) return false;
  for (size_t i = 0; i < a.params.size(); ++i)
    if (!SameType(a.params[i], b.params[i])) return false;
  return true;
}
}  // namespace

// Replaces a method only when name and parameters both match; the result type is not compared.
// Play() and Play(string) therefore stay side by side, and an inherited overload survives a
// derived one with other parameters.
void ComponentType::AddMethod(MethodInfo method) {
  method.declaredBy = this;
  std::erase_if(methods_, [&](const MethodInfo& m) { return m.name == method.name && SameParameters(m, method); });
  methods_.push_back(std::move(method));
}

void ComponentType::AddStaticProperty(FieldInfo property) {
  property.declaredBy = this;
  std::erase_if(staticProperties_, [&](const FieldInfo& f) { return f.name == property.name; });
  staticProperties_.push_back(std::move(property));
}

// Duplicate names are kept on purpose: ScriptValue with a setter adds a getter and a setter under
// one name, and replacing by name would drop the getter.
void ComponentType::AddScriptExtra(ScriptExtra extra) { scriptExtras_.push_back(std::move(extra)); }

// A field hides a script property of the same name. The result points into this type's own copy,
// so amending it leaves the base unchanged; use it before the next Add call, which may move the
// elements.
FieldInfo* ComponentType::FindMember(std::string_view memberName) {
  for (auto* list : {&fields_, &scriptProperties_})
    for (auto& f : *list)
      if (f.name == memberName) return &f;
  return nullptr;
}

// The same name may exist once as a nested table and once as a global one, so `global` is part of
// the key.
void ComponentType::AddEnum(TypeEnum e) {
  std::erase_if(enums_, [&](const TypeEnum& x) { return x.scriptName == e.scriptName && x.global == e.global; });
  enums_.push_back(std::move(e));
}

namespace detail {

void ThrowUndescribed(const char* what, const char* cppName) {
  throw std::logic_error(std::string("a field of the ") + what + " type " + cppName + " needs Define" +
                         (std::string_view(what) == "enum" ? "Enum" : "Struct") + " before it is registered");
}

// The lock ends on return, so the builder fills the returned type without it. Both throws come
// before anything is changed.
ComponentType& BeginType(const char* name, std::type_index cppType, const std::type_info* base,
                         std::function<std::shared_ptr<Component>()> factory, ObjectCast cast) {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  const ComponentType* baseType = nullptr;
  // Object is the root and has no description of its own; a type directly below it gets a null
  // base.
  if (base && *base != typeid(Object)) {
    auto it = r.byType.find(std::type_index(*base));
    if (it == r.byType.end())
      throw std::logic_error(std::string("component type '") + name + "': register its base type first");
    baseType = it->second;
  }
  if (auto it = r.byName.find(name); it != r.byName.end()) {
    // A class that lacks its own type name inherits its base's and ends up here, with a matching
    // name but a different C++ class.
    if (it->second->cppType() != cppType)
      throw std::logic_error(std::string("component type name '") + name +
                             "' is taken by another class; give each class its own APPCRADLE_OBJECT");
    // The same object is reused, so derived types' base pointers stay valid. Its base, factory and
    // cast remain those of the first registration; only the member lists start over, which also
    // discards amendments.
    it->second->ResetToBase();
    return *it->second;
  }
  auto type = std::make_unique<ComponentType>(name, cppType, baseType, std::move(factory), cast);
  ComponentType* raw = type.get();
  r.types.push_back(std::move(type));
  r.byName.emplace(raw->name(), raw);
  r.byType[cppType] = raw;
  return *raw;
}

// Unlike BeginType, keeps the members already there. Fields and methods added this way do not
// reach derived types that have already copied their lists.
ComponentType& AmendType(const char* name, std::type_index cppType) {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(name);
  if (it == r.byName.end() || it->second->cppType() != cppType)
    throw std::logic_error(std::string("component type '") + name + "': amended before it is registered");
  return *it->second;
}

}  // namespace detail

namespace ComponentRegistry {

const ComponentType* Find(std::string_view typeName) {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(typeName);
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* FindFor(const Object& object) {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  // Looks up the dynamic class exactly: an object of an unregistered subclass yields null, not its
  // nearest registered base.
  auto it = r.byType.find(std::type_index(typeid(object)));
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> All() {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentType*> out;
  // Registration order, which puts a base before its derived types because BeginType demands the
  // base first.
  for (auto& t : r.types) out.push_back(t.get());
  return out;
}

}  // namespace ComponentRegistry

namespace {

using Kind = ValueType::Kind;

// What a constant argument is; nothing when it holds none (or a value no
// listener method takes).
std::optional<Kind> KindOf(const FieldValue& a) {
  // As tells whether the value is held, not whether it is true, so a constant false or 0 still has
  // a kind.
  if (a.As<bool>()) return Kind::Bool;
  if (a.As<int>()) return Kind::Int;
  if (a.As<float>()) return Kind::Float;
  if (a.As<std::string>()) return Kind::String;
  if (a.As<Ref<Object>>()) return Kind::Reference;
  return std::nullopt;
}

// The one argument a listener method takes, or null when it takes none.
const ValueType* ParamOf(const MethodInfo& m) { return m.params.empty() ? nullptr : &m.params.front(); }

// Only the kind is set, so a Reference would have no class name; MakePersistentCall writes "an
// object" for that case.
std::string NameOf(Kind kind) {
  ValueType t;
  t.kind = kind;
  return t.Name();
}

std::string ParamName(const MethodInfo& m) { return m.params.empty() ? "none" : m.params.front().Name(); }

// True when every object of type `have` is a `want`, as far as the registry
// knows the type tree.
bool ObjectTypeFits(const std::string& have, const std::string& want) {
  if (want == "Object" || have == want) return true;
  if (auto* t = ComponentRegistry::Find(have)) return t->IsA(want);
  return false;
}

std::string TargetTypeName(const Object& target) { return target.GetTypeName(); }

// A persistent call goes through the method's one call path, its argument
// (the constant or the event's) as the field value it maps to.
MethodInvoker ListenerInvoker(const MethodInfo& method) {
  // Copies the call instead of keeping the MethodInfo, so a stored listener outlives a reset of
  // the type's method list. An argument for a method that takes none is dropped, and the result is
  // ignored.
  return [call = method.call, takesOne = method.params.size() == 1](Object& target, const FieldValue& argument) {
    std::vector<FieldValue> arguments;
    if (takesOne) arguments.push_back(argument);
    call(target, arguments);
  };
}

}  // namespace

// Writes `out` only on success; a null `out` makes this a pure check. Candidates are tried in
// registration order and the first fit wins.
bool MakePersistentCall(const std::vector<ValueType>& eventArguments, Object* target, std::string_view method,
                        FieldValue argument, bool dynamic, PersistentCall* out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (IsNull(target)) return fail("the listener has no target");
  const ComponentType* type = ComponentRegistry::FindFor(*target);
  if (!type) return fail("the target's type '" + TargetTypeName(*target) + "' is not registered");
  auto candidates = type->FindMethods(method);
  if (candidates.empty()) return fail("'" + type->name() + "' has no method '" + std::string(method) + "'");
  // Filtered after the name check so that the error can tell an unknown method from one a listener
  // cannot call.
  std::erase_if(candidates, [](const MethodInfo* m) { return !m->listenable; });
  if (candidates.empty())
    return fail("method '" + type->name() + "." + std::string(method) + "' takes arguments a listener cannot pass");
  const std::string full = type->name() + "." + std::string(method);

  const MethodInfo* chosen = nullptr;
  if (dynamic) {
    if (eventArguments.empty()) return fail("the event passes no argument to '" + std::string(method) + "'");
    const ValueType& given = eventArguments.front();
    for (auto* m : candidates) {
      const ValueType* param = ParamOf(*m);
      // Kinds must match exactly here: an event passing an int does not fit a method taking a
      // float, and one taking nothing is not accepted either.
      if (!param || param->kind != given.kind) continue;
      if (given.kind == Kind::Reference && !ObjectTypeFits(given.typeName, param->typeName)) continue;
      chosen = m;
      break;
    }
    if (!chosen)
      return fail("method '" + full + "' takes " + ParamName(*candidates.front()) + ", but the event passes " +
                  given.Name());
    // The event supplies the value at call time, so a constant passed in is discarded.
    argument = {};
  } else {
    const std::optional<Kind> given = KindOf(argument);
    for (auto* m : candidates) {
      const ValueType* param = ParamOf(*m);
      // Without a constant only a method taking nothing fits; with one, a method taking nothing is
      // refused instead of silently losing the value.
      if (given ? (param && param->kind == *given) : !param) {
        chosen = m;
        break;
      }
    }
    // Runs after the exact pass, so an int overload beats a float one. With only a float overload,
    // 3 is stored as 3.0f; a float is never narrowed to an int.
    if (!chosen && given == Kind::Int) {
      for (auto* m : candidates)
        if (const ValueType* param = ParamOf(*m); param && param->kind == Kind::Float) {
          chosen = m;
          argument = FieldValue::Of(static_cast<float>(*argument.As<int>()));
          break;
        }
    }
    if (!chosen && !given)
      return fail("method '" + full + "' needs an argument (" + ParamName(*candidates.front()) + ")");
    if (!chosen)
      return fail("method '" + full + "' takes " + ParamName(*candidates.front()) + ", not " +
                  (given == Kind::Reference ? "an object" : NameOf(*given)));
    // Here the object exists already, so its actual class is checked, not a declared one. An empty
    // reference passes.
    if (given == Kind::Reference) {
      Object* o = argument.As<Ref<Object>>()->Get();
      const std::string& wanted = ParamOf(*chosen)->typeName;
      if (o && !o->IsA(wanted))
        return fail("method '" + full + "' takes a " + wanted + ", not a " + o->GetTypeName());
    }
  }
  if (out) {
    out->target.Reset(target);
    out->methodName = std::string(method);
    out->invoke = ListenerInvoker(*chosen);
    out->argument = std::move(argument);
    out->dynamic = dynamic;
  }
  return true;
}

// The event is left unchanged when the call cannot be made; `error` then holds the reason if it
// was given.
bool AddPersistentListener(EventBase& event, Object* target, std::string_view method, FieldValue argument,
                           bool dynamic, std::string* error) {
  PersistentCall call;
  if (!MakePersistentCall(event.argumentTypes(), target, method, std::move(argument), dynamic, &call, error))
    return false;
  event.AddPersistentCall(std::move(call));
  return true;
}

}  // namespace engine
