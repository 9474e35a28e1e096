#include "engine/templates/component_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/scene_object.h"

namespace engine {

namespace {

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

const std::string* EnumTable::NameOf(int value) const {
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumTable::ValueOf(std::string_view valueName) const {
  for (auto& [n, v] : values)
    if (n == valueName) return &v;
  return nullptr;
}

const FieldInfo* StructTable::Find(std::string_view fieldName) const {
  for (auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

std::string ValueType::Describe() const {
  switch (kind) {
    case Kind::Bool: return "a boolean";
    case Kind::Int: return "an integer";
    case Kind::Float: return "a number";
    case Kind::String: return "a string";
    case Kind::Vector2: return "a Vector2 [x, y]";
    case Kind::Vector3: return "a Vector3 [x, y, z]";
    case Kind::Vector4: return "a Vector4 [x, y, z, w]";
    case Kind::Quaternion: return "a rotation (Euler degrees [x, y, z] or a quaternion [x, y, z, w])";
    case Kind::Color: return "a Color [r, g, b, a] or \"#RRGGBBAA\"";
    case Kind::Enum: return "a " + typeName + " name";
    case Kind::Reference: return "a reference to a " + typeName + " ({\"ref\": path})";
    case Kind::Asset: return "a " + typeName + " asset ({\"resource\": path} or {\"asset\": name})";
    case Kind::List: return "a list";
    case Kind::Struct: return "a " + typeName + " object";
    case Kind::Event: return "a list of listeners";
  }
  return "?";
}

void RemapReferences(FieldValue& value, const std::function<Object*(Object*)>& remap) {
  if (auto* r = std::get_if<Ref<Object>>(&value.value)) {
    if (Object* o = r->Get()) r->Reset(remap(o));
  } else if (auto* list = std::get_if<FieldValue::List>(&value.value)) {
    for (auto& e : *list) RemapReferences(e, remap);
  } else if (auto* calls = std::get_if<FieldValue::Calls>(&value.value)) {
    for (auto& call : *calls) {
      if (Object* t = call.target.Get()) call.target.Reset(remap(t));
      if (auto* a = std::get_if<Ref<Object>>(&call.argument))
        if (Object* o = a->Get()) a->Reset(remap(o));
    }
  }
}

ComponentType::ComponentType(std::string name, std::type_index cppType, const ComponentType* base,
                             std::function<std::shared_ptr<Component>()> factory, ObjectCast cast)
    : name_(std::move(name)), cppType_(cppType), base_(base), factory_(std::move(factory)), cast_(cast) {
  ResetToBase();
}

void ComponentType::ResetToBase() {
  fields_ = base_ ? base_->fields_ : std::vector<FieldInfo>{};
  scriptProperties_ = base_ ? base_->scriptProperties_ : std::vector<FieldInfo>{};
  methods_ = base_ ? base_->methods_ : std::vector<MethodInfo>{};
  enums_.clear();
  staticProperties_.clear();
  scriptExtras_.clear();
}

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
    if (m.param.kind == ParamType::Kind::String) return &m;
    plain = plain ? plain : &m;
  }
  return plain;
}

void ComponentType::AddField(FieldInfo field) {
  field.declaredBy = this;
  std::erase_if(fields_, [&](const FieldInfo& f) { return f.name == field.name; });
  fields_.push_back(std::move(field));
}

void ComponentType::AddScriptProperty(FieldInfo property) {
  property.declaredBy = this;
  std::erase_if(scriptProperties_, [&](const FieldInfo& f) { return f.name == property.name; });
  scriptProperties_.push_back(std::move(property));
}

namespace {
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

void ComponentType::AddScriptExtra(ScriptExtra extra) { scriptExtras_.push_back(std::move(extra)); }

FieldInfo* ComponentType::FindOwnMember(std::string_view memberName) {
  for (auto* list : {&fields_, &scriptProperties_})
    for (auto& f : *list)
      if (f.name == memberName && f.declaredBy == this) return &f;
  return nullptr;
}

void ComponentType::AddEnum(TypeEnum e) {
  std::erase_if(enums_, [&](const TypeEnum& x) { return x.scriptName == e.scriptName && x.global == e.global; });
  enums_.push_back(std::move(e));
}

namespace detail {

void ThrowUndescribed(const char* what, const char* cppName) {
  throw std::logic_error(std::string("a field of the ") + what + " type " + cppName + " needs Define" +
                         (std::string_view(what) == "enum" ? "Enum" : "Struct") + " before it is registered");
}

ComponentType& BeginType(const char* name, std::type_index cppType, const std::type_info* base,
                         std::function<std::shared_ptr<Component>()> factory, ObjectCast cast) {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  const ComponentType* baseType = nullptr;
  if (base && *base != typeid(Object)) {
    auto it = r.byType.find(std::type_index(*base));
    if (it == r.byType.end())
      throw std::logic_error(std::string("component type '") + name + "': register its base type first");
    baseType = it->second;
  }
  if (auto it = r.byName.find(name); it != r.byName.end()) {
    if (it->second->cppType() != cppType)
      throw std::logic_error(std::string("component type name '") + name +
                             "' is taken by another class; give each class its own APPCRADLE_OBJECT");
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
  auto it = r.byType.find(std::type_index(typeid(object)));
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> All() {
  auto& r = Raw();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentType*> out;
  for (auto& t : r.types) out.push_back(t.get());
  return out;
}

}  // namespace ComponentRegistry

namespace {

ParamType::Kind KindOf(const CallArgument& a) {
  switch (a.index()) {
    case 1: return ParamType::Kind::Bool;
    case 2: return ParamType::Kind::Int;
    case 3: return ParamType::Kind::Float;
    case 4: return ParamType::Kind::String;
    case 5: return ParamType::Kind::Object;
    default: return ParamType::Kind::None;
  }
}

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
  return [call = method.call, takesOne = method.params.size() == 1](Object& target, const CallArgument& argument) {
    std::vector<FieldValue> arguments;
    if (takesOne) arguments.push_back(std::visit([](const auto& v) { return FieldValue::Of(v); }, argument));
    call(target, arguments);
  };
}

}  // namespace

bool MakePersistentCall(const std::vector<ParamType>& eventArguments, Object* target, std::string_view method,
                        CallArgument argument, bool dynamic, PersistentCall* out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (IsNull(target)) return fail("the listener has no target");
  const ComponentType* type = ComponentRegistry::FindFor(*target);
  if (!type) return fail("the target's type '" + TargetTypeName(*target) + "' is not registered");
  auto candidates = type->FindMethods(method);
  if (candidates.empty()) return fail("'" + type->name() + "' has no method '" + std::string(method) + "'");
  std::erase_if(candidates, [](const MethodInfo* m) { return !m->listenable; });
  if (candidates.empty())
    return fail("method '" + type->name() + "." + std::string(method) + "' takes arguments a listener cannot pass");

  const MethodInfo* chosen = nullptr;
  if (dynamic) {
    if (eventArguments.empty()) return fail("the event passes no argument to '" + std::string(method) + "'");
    const ParamType& given = eventArguments.front();
    for (auto* m : candidates) {
      if (m->param.kind != given.kind) continue;
      if (given.kind == ParamType::Kind::Object && !ObjectTypeFits(given.objectType, m->param.objectType)) continue;
      chosen = m;
      break;
    }
    if (!chosen)
      return fail("method '" + type->name() + "." + std::string(method) + "' takes " +
                  candidates.front()->param.ToString() + ", but the event passes " + given.ToString());
    argument = std::monostate{};
  } else {
    const ParamType::Kind given = KindOf(argument);
    for (auto* m : candidates)
      if (m->param.kind == given) chosen = chosen ? chosen : m;
    if (!chosen && given == ParamType::Kind::Int) {
      for (auto* m : candidates)
        if (m->param.kind == ParamType::Kind::Float) {
          chosen = m;
          argument = static_cast<float>(std::get<int>(argument));
          break;
        }
    }
    const std::string givenName = ParamType{given, {}}.ToString();
    if (!chosen && given == ParamType::Kind::None)
      return fail("method '" + type->name() + "." + std::string(method) + "' needs an argument (" +
                  candidates.front()->param.ToString() + ")");
    if (!chosen)
      return fail("method '" + type->name() + "." + std::string(method) + "' takes " +
                  candidates.front()->param.ToString() + ", not " +
                  (given == ParamType::Kind::Object ? "an object" : givenName));
    if (given == ParamType::Kind::Object) {
      Object* o = std::get<Ref<Object>>(argument).Get();
      if (o && !o->IsA(chosen->param.objectType))
        return fail("method '" + type->name() + "." + std::string(method) + "' takes a " + chosen->param.objectType +
                    ", not a " + o->GetTypeName());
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

bool AddPersistentListener(EventBase& event, Object* target, std::string_view method, CallArgument argument,
                           bool dynamic, std::string* error) {
  PersistentCall call;
  if (!MakePersistentCall(event.argumentTypes(), target, method, std::move(argument), dynamic, &call, error))
    return false;
  event.AddPersistentCall(std::move(call));
  return true;
}

}  // namespace engine
