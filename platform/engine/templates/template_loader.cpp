// Builds detached object trees from template JSON (format in object_template.h).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using Kind = ValueType::Kind;

// Prefabs may name other prefabs as assets; a loop among them ends here.
constexpr int kMaxNesting = 32;
// Levels of children in one template: far beyond any real tree, and well
// before building it recursively could run out of stack.
constexpr int kMaxDepth = 256;
// Counts the template loads now in progress on this thread, so loads running on other threads
// don't add to each other's depth.
thread_local int t_nesting = 0;

// Thrown by Loader::Fail and caught in the two entry points. It does not derive from
// std::exception, so handlers for library exceptions let it pass with its finished message.
struct Failure {
  std::string message;
};

// The article is part of the text, because callers paste it straight after "got ". Signed and
// unsigned integers share one wording, since the parser merely stores non-negative literals as
// unsigned.
std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// Names in an error are the template's text: escaped, so the error stays one line.
std::string Quote(std::string_view s) { return "'" + Log::Value(s) + "'"; }

std::string JoinNames(const EnumTable& t) {
  std::string out;
  for (auto& [n, v] : t.values) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Where an error is: object path, then component, then field path.
struct Where {
  std::string object;
  std::string component;
  std::string field;
  // Yields for example "object 'Root/Panel', component 'Text', field 'items[2]'". The component
  // and field parts are left out while they are still empty.
  std::string Text() const {
    std::string out = "object " + Quote(object);
    if (!component.empty()) out += ", component " + Quote(component);
    if (!field.empty()) out += ", field " + Quote(field);
    return out;
  }
  // Works on a copy, so the elements of one list can each extend the same parent path: field
  // "items" becomes "items[0]", then "items[1]".
  Where Sub(std::string_view suffix) const {
    Where w = *this;
    w.field += suffix;
    return w;
  }
};

// Loads in two passes. BuildObject creates the whole tree and queues each component's "fields" in
// pending_; ApplyFields then converts and sets them. References can therefore name objects that
// appear later in the template. The caller must fill roots between the passes, because paths are
// resolved from there.
class Loader {
 public:
  Loader(std::string templateName, bool scene) : name_(std::move(templateName)), scene_(scene) {}

  [[noreturn]] void Fail(const std::string& what) const { throw Failure{"Template " + Quote(name_) + ": " + what}; }
  [[noreturn]] void Fail(const Where& where, const std::string& what) const { Fail(where.Text() + ": " + what); }

  // Returns the parsed document, which the caller must keep alive until ApplyFields is done, as
  // queued fields point into it. Library errors are turned into a Failure.
  Json Parse(std::string_view text) const {
    try {
      return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
      std::string what = e.what();
      // Cuts the library's tag off the message: "[json.exception.parse_error.101] parse error at
      // ..." is reported from "parse error" on. A message without that prefix stays whole.
      if (auto pos = what.find("] "); what.rfind("[json.exception", 0) == 0 && pos != std::string::npos)
        what = what.substr(pos + 2);
      Fail("not valid JSON: " + what);
    } catch (const Json::out_of_range&) {
      Fail("not valid JSON: a number is out of range");  // 1e999: the parser throws this one instead
    }
  }

  // Checks the keys, creates the object, links it to its parent, adds its components and then
  // recurses into the children. Field values are not touched here, only queued. The first error
  // throws, which abandons the entire load.
  std::shared_ptr<SceneObject> BuildObject(const Json& j, SceneObject* parent, const std::string& parentPath,
                                           bool parentUi, const std::string& defaultName, int depth = 0) {
    // Describes the object by its parent, for errors raised before its own name has been read.
    const std::string at = parentPath.empty() ? std::string("the root") : "a child of " + Quote(parentPath);
    if (!j.is_object()) Fail(at + ": an object must be a JSON object, got " + JsonKind(j));
    std::string name = defaultName;
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) Fail(at + ", key 'name': expected a string, got " + JsonKind(*it));
      name = it->get<std::string>();
    }
    // Paths are joined with slashes from the root down, such as "Root/Panel/Button"; children
    // receive this as their parentPath.
    Where where{parentPath.empty() ? name : parentPath + "/" + name, {}, {}};
    static const char* kKeys[] = {"name", "tag", "layer", "active", "ui", "components", "children"};
    for (auto& [key, value] : j.items())
      if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
        Fail(where, "unknown key " + Quote(key));

    // Does not return, as Fail throws. The checks below rely on that and go on to read the value
    // without an else.
    auto keyError = [&](const char* key, const char* expected, const Json& v) {
      Fail(where.Text() + ", key '" + key + "': expected " + expected + ", got " + JsonKind(v));
    };
    const Json* components = nullptr;
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) keyError("components", "a list", *it);
      components = &*it;
    }
    // The entries are scanned ahead of time because CreateDetached needs to know the ui choice,
    // long before AddComponent sees the list. Malformed entries are passed over here and reported
    // by AddComponent.
    bool listsRect = false;
    if (components)
      for (auto& c : *components)
        if (c.is_object() && c.contains("type") && c["type"] == "UiRect") listsRect = true;
    // The default is inherited: a child of a ui object is ui as well. An explicit "ui" overrides
    // this either way, except that false contradicts a listed UiRect.
    bool ui = parentUi || listsRect;
    if (auto it = j.find("ui"); it != j.end()) {
      if (!it->is_boolean()) keyError("ui", "a boolean", *it);
      ui = it->get<bool>();
      if (!ui && listsRect) Fail(where, "lists a UiRect but says \"ui\": false");
    }

    auto go = SceneObject::CreateDetached(name, ui);
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string()) keyError("tag", "a string", *it);
      go->tag = it->get<std::string>();
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // An unsigned literal of 2^63 or more turns negative when read as int64_t, so the lower
      // bound rejects it too.
      if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
        keyError("layer", "an integer from 0 to 31", *it);
      go->layer = it->get<int>();
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) keyError("active", "a boolean", *it);
      go->SetActive(it->get<bool>());
    }
    // Linked before components and children are made, so the chain of ancestors is already in
    // place for both.
    if (parent) go->transform()->SetParent(parent->transform(), false);

    if (components) {
      for (size_t i = 0; i < components->size(); ++i) AddComponent((*components)[i], *go, where, i);
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) keyError("children", "a list", *it);
      // The root has depth 0, so an object at depth 255 may not have children (255 + 1 reaches
      // 256). An empty list is still accepted there.
      if (!it->empty() && depth + 1 >= kMaxDepth)
        Fail(where, "children nest deeper than " + std::to_string(kMaxDepth) + " levels");
      // The returned pointer is dropped, so the link made by SetParent has to keep the child
      // alive. The child inherits the final ui value, after any override.
      for (auto& child : *it) BuildObject(child, go.get(), where.object, ui, "SceneObject", depth + 1);
    }
    return go;
  }

  // Adds one entry of "components" to the object, or picks its existing transform, and queues the
  // entry's fields. Errors name the entry by index until its type is known, and by type name from
  // then on.
  void AddComponent(const Json& c, SceneObject& go, const Where& objectWhere, size_t index) {
    const std::string entry = objectWhere.Text() + ", components[" + std::to_string(index) + "]";
    if (!c.is_object()) Fail(entry + ": expected an object, got " + JsonKind(c));
    for (auto& [key, value] : c.items())
      if (key != "type" && key != "fields") Fail(entry + ": unknown key " + Quote(key));
    auto typeIt = c.find("type");
    if (typeIt == c.end()) Fail(entry + ": the entry has no \"type\"");
    if (!typeIt->is_string()) Fail(entry + ", key 'type': expected a string, got " + JsonKind(*typeIt));
    const std::string typeName = typeIt->get<std::string>();
    const ComponentType* type = ComponentRegistry::Find(typeName);
    // The registry can hold types that are not components, so a name that is merely found is not
    // enough.
    if (!type || !type->IsA("Component")) Fail(objectWhere, "unknown component type " + Quote(typeName));
    Where where = objectWhere;
    where.component = typeName;
    const Json* fields = nullptr;
    if (auto it = c.find("fields"); it != c.end()) {
      if (!it->is_object()) Fail(where, "\"fields\" must be an object, got " + JsonKind(*it));
      fields = &*it;
    }
    Component* component = nullptr;
    // The object already has its transform from CreateDetached, so such an entry creates nothing
    // and only supplies fields for the one that is there.
    if (type->IsA("Transform")) {
      component = go.transform();
      // A plain Transform's fields also fit a UiRect, not the other way.
      if (!component->IsA(typeName))
        Fail(where, "the object's transform is a " + std::string(component->GetTypeName()));
    } else {
      if (!type->canCreate()) Fail(where, "component type " + Quote(typeName) + " cannot be added (it is abstract)");
      auto made = type->Create();
      if (!made) Fail(where, "component type " + Quote(typeName) + " made nothing");
      component = go.AddComponent(std::move(made));
    }
    // The type stored is the one the template names, not the component's actual one: a "Transform"
    // entry on an object with a UiRect can set only the fields described for Transform.
    if (fields) pending_.push_back({component, type, fields, where});
  }

  // Second pass, run once after the trees are complete and in roots. Components are handled in the
  // order they were queued: an object's own first, then those of its children.
  void ApplyFields() {
    for (auto& p : pending_) {
      // Unknown names are refused before any field of this component is set, so a misspelt key is
      // an error instead of being silently ignored.
      for (auto& [key, value] : p.fields->items())
        if (!p.type->FindField(key)) Fail(p.where, "unknown field " + Quote(key));
      // Walks the type's description rather than the JSON, so fields are set in described order
      // however the template orders them. A field the template omits is not set and keeps the
      // value the component was created with.
      for (auto& field : p.type->fields()) {
        auto it = p.fields->find(field.name);
        if (it == p.fields->end()) continue;
        Where where = p.where;
        where.field = field.name;
        FieldValue value = Convert(field.type, *it, where);
        // Only the setter is guarded. Its exception is rethrown as a Failure that carries the
        // field's place, which the setter itself doesn't know.
        try {
          field.Set(*p.component, value);
        } catch (const std::exception& e) {
          Fail(where, e.what());
        }
      }
    }
  }

  // The finished top-level objects: one for an object template, any number for a scene. They own
  // the trees that the raw pointers in pending_ lead into, and ResolvePath starts its search here.
  std::vector<std::shared_ptr<SceneObject>> roots;

 private:
  // One component's fields waiting for the second pass. The component pointer is not owning and
  // relies on the tree; fields points into the parsed JSON, which must outlive ApplyFields.
  struct Pending {
    Component* component;
    const ComponentType* type;
    const Json* fields;
    Where where;
  };

  [[noreturn]] void Expected(const Where& where, const ValueType& t, const Json& j) const {
    Fail(where, "expected " + t.Describe() + ", got " + JsonKind(j));
  }

  // Reads n numbers from [a, b, ...] or {"x": a, ...}; false when the shape is wrong.
  static bool ReadFloats(const Json& j, size_t minCount, size_t maxCount, const char* keys, float* out, size_t* count) {
    // A list must have a length within the bounds. Entries of out beyond its length keep what the
    // caller put there, which is how a three-number colour retains its alpha of 1.
    if (j.is_array()) {
      if (j.size() < minCount || j.size() > maxCount) return false;
      for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
      }
      *count = j.size();
      return true;
    }
    if (j.is_object()) {
      for (auto& [key, value] : j.items()) {
        // The position in keys is the output index, and maxCount cuts off the unused letters: for
        // a Vector2, "z" has index 2 and is refused. A key holding a NUL character matches the
        // terminator at index 4, which the same bound refuses.
        const char* at = key.size() == 1 ? std::strchr(keys, key[0]) : nullptr;
        if (!at || static_cast<size_t>(at - keys) >= maxCount || !value.is_number()) return false;
        out[at - keys] = value.get<float>();
      }
      *count = maxCount;
      return true;
    }
    return false;
  }

  // Takes "#RRGGBB" or "#RRGGBBAA" and scales each pair to 0..1. "#FF8000" gives 255/255 = 1,
  // 128/255 = about 0.502 and 0, with alpha left at 1.
  static bool ReadHexColor(const std::string& s, Color* out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
      const std::string pair = s.substr(1 + i * 2, 2);
      // Both digits are checked first because strtol alone would accept a pair such as "+1" or
      // stop quietly at a bad character. The casts keep negative char values out of isxdigit,
      // where they would be undefined.
      if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
        return false;
      c[i] = static_cast<float>(std::strtol(pair.c_str(), nullptr, 16)) / 255.f;
    }
    *out = {c[0], c[1], c[2], c[3]};
    return true;
  }

  // Finds the object a "ref" path names, or null. In an object template the path is relative to
  // the single root, and "", "." and "/" mean that root. In a scene the first segment selects a
  // root by name and the rest is looked up below it.
  SceneObject* ResolvePath(const std::string& path) const {
    if (roots.empty()) return nullptr;
    if (!scene_) {
      SceneObject* root = roots.front().get();
      if (path.empty() || path == "." || path == "/") return root;
      Transform* t = root->transform()->Find(path);
      return t ? t->sceneObject() : nullptr;
    }
    // Leading slashes are optional in a scene: "/Level/Door" and "Level/Door" both pick the root
    // "Level" and then search for "Door". A path with nothing else in it names no object.
    std::string_view rest = path;
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const size_t slash = rest.find('/');
    const std::string_view first = rest.substr(0, slash);
    if (first.empty()) return nullptr;
    for (auto& root : roots) {
      // With several roots of the same name the first one decides. If the rest of the path is not
      // found beneath it, the later ones are not tried.
      if (root->name != first) continue;
      if (slash == std::string_view::npos) return root.get();
      Transform* t = root->transform()->Find(rest.substr(slash + 1));
      return t ? t->sceneObject() : nullptr;
    }
    return nullptr;
  }

  // {"ref": path, "component": type}: a SceneObject, or one of its components.
  Object* ResolveReference(const Json& j, const std::string& fieldType, const Where& where) const {
    std::string path, component;
    // Kept apart from the string, so that an empty "component" counts as given and fails the
    // lookup instead of falling back to the field's type.
    bool hasComponent = false;
    for (auto& [key, value] : j.items()) {
      if (key == "ref") {
        if (!value.is_string()) Fail(where, "\"ref\" must be a string path, got " + JsonKind(value));
        path = value.get<std::string>();
      } else if (key == "component") {
        if (!value.is_string()) Fail(where, "\"component\" must be a string, got " + JsonKind(value));
        component = value.get<std::string>();
        hasComponent = true;
      } else {
        Fail(where, "unknown key " + Quote(key) + " in a reference");
      }
    }
    // Tested by key rather than by an empty path, since an empty path is a valid way to name the
    // root of an object template.
    if (!j.contains("ref")) Fail(where, "a reference needs \"ref\"");
    SceneObject* go = ResolvePath(path);
    if (!go) Fail(where, "reference " + Quote(path) + " names no object");
    // Without "component", a field of type SceneObject or Object gets the object itself, and any
    // other field gets the component of its own type: {"ref": "Title"} in a Text field looks up
    // the Text on "Title". An Object field may also name a component.
    const bool wantsObject = fieldType == SceneObject::kTypeName || fieldType == Object::kTypeName;
    if (!hasComponent) {
      if (wantsObject) return go;
      component = fieldType;
    } else if (fieldType == SceneObject::kTypeName) {
      Fail(where, "a SceneObject reference takes no \"component\"");
    }
    const std::string label = path.empty() || path == "." || path == "/" ? "the root" : "object " + Quote(path);
    Component* c = go->GetComponent(component);
    if (!c) Fail(where, label + " has no component " + Quote(component));
    if (!c->IsA(fieldType)) Fail(where, "component " + Quote(component) + " of " + label + " is not a " + fieldType);
    return c;
  }

  std::shared_ptr<Object> ResolveAsset(const Json& j, const std::string& typeName, const Where& where) const {
    // Requiring exactly one key rules out an entry that gives both "resource" and "asset", as well
    // as stray extra keys.
    if (j.size() != 1 || !(j.contains("resource") || j.contains("asset")))
      Fail(where, "an asset is {\"resource\": path} or {\"asset\": name}");
    const bool resource = j.contains("resource");
    const Json& v = resource ? j["resource"] : j["asset"];
    if (!v.is_string())
      Fail(where, std::string(resource ? "\"resource\"" : "\"asset\"") + " must be a string, got " + JsonKind(v));
    const std::string name = v.get<std::string>();
    std::shared_ptr<Object> asset;
    std::string why;
    if (resource) {
      asset = BuiltinResources::Load(name, typeName, &why);
    } else {
      // The current source may load a further template to satisfy this name, which re-enters the
      // loader; t_nesting bounds that recursion.
      AssetSource* source = AssetSource::Current();
      if (!source) Fail(where, "asset " + Quote(name) + ": the template is not loaded from a bundle or the resources");
      asset = source->LoadAsset(name, typeName);
    }
    const std::string label = std::string(resource ? "resource " : "asset ") + Quote(name);
    if (!asset) {
      if (!why.empty()) Fail(where, label + ": " + why);
      Fail(where, label + " (" + typeName + ") not found");
    }
    // The type is checked again on the result, because the setter relies on getting an object that
    // fits the field.
    if (!asset->IsA(typeName)) Fail(where, label + " is a " + asset->GetTypeName() + ", not a " + typeName);
    return asset;
  }

  // Turns JSON into the FieldValue alternative that belongs to the kind, or throws with the
  // field's place. Lists, structs and events recurse, each extending where so that the error names
  // the exact element.
  FieldValue Convert(const ValueType& t, const Json& j, const Where& where) const {
    switch (t.kind) {
      case Kind::Bool:
        if (!j.is_boolean()) Expected(where, t, j);
        return FieldValue::Of<bool>(j.get<bool>());
      case Kind::Int: {
        if (!j.is_number_integer()) Expected(where, t, j);
        // Each literal is compared in its own signedness. Read as int64_t, the unsigned
        // 18446744073709551615 would become -1 and pass the range check.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)
                                   : (j.get<int64_t>() < INT_MIN || j.get<int64_t>() > INT_MAX))
          Fail(where, "integer " + j.dump() + " is out of range");
        return FieldValue::Of<int>(j.get<int>());
      }
      case Kind::Float:
        // Integers are welcome here, so 1 works for a float field; the reverse, 1.0 for an Int, is
        // refused above.
        if (!j.is_number()) Expected(where, t, j);
        return FieldValue::Of<float>(j.get<float>());
      case Kind::String:
        if (!j.is_string()) Expected(where, t, j);
        return FieldValue::Of<std::string>(j.get<std::string>());
      case Kind::Vector2:
      case Kind::Vector3:
      case Kind::Vector4: {
        const size_t n = t.kind == Kind::Vector2 ? 2 : t.kind == Kind::Vector3 ? 3 : 4;
        float v[4] = {0, 0, 0, 0};
        size_t count = 0;
        if (!ReadFloats(j, n, n, "xyzw", v, &count)) Expected(where, t, j);
        if (n == 2) return FieldValue::Of<Vector2>({v[0], v[1]});
        if (n == 3) return FieldValue::Of<Vector3>({v[0], v[1], v[2]});
        return FieldValue::Of<Vector4>({v[0], v[1], v[2], v[3]});
      }
      case Kind::Quaternion: {
        float v[4] = {0, 0, 0, 0};
        size_t count = 0;
        // Only the list form is allowed, because its length selects the meaning: [0, 90, 0] holds
        // Euler angles, [0, 0, 0, 1] the raw x, y, z, w.
        if (!j.is_array() || !ReadFloats(j, 3, 4, "xyzw", v, &count)) Expected(where, t, j);
        if (count == 3) return FieldValue::Of<Quaternion>(Quaternion::Euler(v[0], v[1], v[2]));
        return FieldValue::Of<Quaternion>({v[0], v[1], v[2], v[3]});
      }
      case Kind::Color: {
        Color c;
        if (j.is_string()) {
          if (!ReadHexColor(j.get<std::string>(), &c))
            Fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + j.get<std::string>() + "\"");
          return FieldValue::Of<Color>(c);
        }
        // Alpha starts at 1, so [1, 0, 0] and {"r": 1} are both opaque red.
        float v[4] = {0, 0, 0, 1};
        size_t count = 0;
        if (!ReadFloats(j, 3, 4, "rgba", v, &count)) Expected(where, t, j);
        return FieldValue::Of<Color>({v[0], v[1], v[2], v[3]});
      }
      case Kind::Enum: {
        if (j.is_string()) {
          const int* value = t.enumTable->ValueOf(j.get<std::string>());
          if (!value)
            Fail(where, "unknown " + t.typeName + " " + Quote(j.get<std::string>()) + " (one of " +
                            JoinNames(*t.enumTable) + ")");
          return FieldValue::Of<int>(*value);
        }
        if (j.is_number_integer()) {
          const int64_t v = j.get<int64_t>();
          if (v < INT_MIN || v > INT_MAX || !t.enumTable->NameOf(static_cast<int>(v)))
            Fail(where, "no " + t.typeName + " has the value " + j.dump());
          return FieldValue::Of<int>(static_cast<int>(v));
        }
        // Throws, so control never falls through into the Reference case.
        Expected(where, t, j);
      }
      case Kind::Reference:
        if (j.is_null()) return FieldValue::Of<Ref<Object>>({});
        if (!j.is_object()) Expected(where, t, j);
        return FieldValue::Of<Ref<Object>>(Ref<Object>(ResolveReference(j, t.typeName, where)));
      case Kind::Asset:
        if (j.is_null()) return FieldValue::Of<std::shared_ptr<Object>>(nullptr);
        if (!j.is_object()) Expected(where, t, j);
        return FieldValue::Of<std::shared_ptr<Object>>(ResolveAsset(j, t.typeName, where));
      case Kind::List: {
        if (!j.is_array()) Expected(where, t, j);
        FieldValue::List list;
        for (size_t i = 0; i < j.size(); ++i)
          list.push_back(Convert(*t.element, j[i], where.Sub("[" + std::to_string(i) + "]")));
        return FieldValue::Of<FieldValue::List>(std::move(list));
      }
      case Kind::Struct: {
        if (!j.is_object()) Expected(where, t, j);
        const StructTable& table = *t.structTable;
        // Starts from a copy of the defaults, so a struct may list just the fields it changes. The
        // list follows table order, which is why index i serves both table.fields and the values.
        FieldValue value = table.defaults;
        auto* list = std::get_if<FieldValue::List>(&value.value);
        for (auto& [key, v] : j.items())
          if (!table.Find(key)) Fail(where, "unknown field " + Quote(key) + " of " + table.name);
        for (size_t i = 0; i < table.fields.size(); ++i) {
          auto it = j.find(table.fields[i].name);
          if (it == j.end() || !list || i >= list->size()) continue;
          (*list)[i] = Convert(table.fields[i].type, *it, where.Sub("." + table.fields[i].name));
        }
        return value;
      }
      case Kind::Event: {
        if (!j.is_array()) Expected(where, t, j);
        FieldValue::Calls calls;
        for (size_t i = 0; i < j.size(); ++i)
          calls.push_back(Listener(t, j[i], where.Sub("[" + std::to_string(i) + "]")));
        return FieldValue::Of<FieldValue::Calls>(std::move(calls));
      }
    }
    Fail(where, "unsupported field type");
  }

  // Builds one event listener from its target, method name and optional "arg". The target is
  // resolved as a plain Object, so it may be a scene object or, with "component" in the reference,
  // one of its components.
  PersistentCall Listener(const ValueType& eventType, const Json& j, const Where& where) const {
    if (!j.is_object()) Fail(where, "a listener is {\"target\": reference, \"method\": name}, got " + JsonKind(j));
    for (auto& [key, value] : j.items())
      if (key != "target" && key != "method" && key != "arg")
        Fail(where, "unknown key " + Quote(key) + " in a listener");
    auto targetIt = j.find("target");
    auto methodIt = j.find("method");
    if (targetIt == j.end()) Fail(where, "the listener has no \"target\"");
    if (methodIt == j.end()) Fail(where, "the listener has no \"method\"");
    if (!targetIt->is_object()) Fail(where, "\"target\" must be a reference, got " + JsonKind(*targetIt));
    if (!methodIt->is_string()) Fail(where, "\"method\" must be a string, got " + JsonKind(*methodIt));
    Object* target = ResolveReference(*targetIt, Object::kTypeName, where);
    const std::string method = methodIt->get<std::string>();

    PersistentCall call;
    std::string why;
    auto argIt = j.find("arg");
    if (argIt == j.end()) {
      // With no "arg", a call without argument is tried first and the dynamic form only if the
      // event has arguments to pass. When both fail, the reason from the first try is reported and
      // dynamicWhy is discarded.
      if (MakePersistentCall(eventType.eventArguments, target, method, {}, false, &call, &why)) return call;
      std::string dynamicWhy;
      if (!eventType.eventArguments.empty() &&
          MakePersistentCall(eventType.eventArguments, target, method, {}, true, &call, &dynamicWhy))
        return call;
      Fail(where, why);
    }
    const Json& a = *argIt;
    FieldValue arg;
    // Owns a loaded asset while arg refers to it by raw pointer. It moves into call.keepAlive at
    // the end, so the asset lives as long as the call does.
    std::shared_ptr<Object> keep;
    // The order of the tests matters: is_number is also true for integers, so they must be taken
    // out before the float branch.
    if (a.is_boolean()) arg = FieldValue::Of(a.get<bool>());
    else if (a.is_number_integer()) {
      if (a.is_number_unsigned() ? a.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)
                                 : (a.get<int64_t>() < INT_MIN || a.get<int64_t>() > INT_MAX))
        Fail(where, "integer " + a.dump() + " is out of range");
      arg = FieldValue::Of(a.get<int>());
    } else if (a.is_number()) arg = FieldValue::Of(a.get<float>());
    else if (a.is_string()) arg = FieldValue::Of(a.get<std::string>());
    else if (a.is_null()) arg = FieldValue::Of(Ref<Object>());
    else if (a.is_object() && a.contains("ref"))
      arg = FieldValue::Of(Ref<Object>(ResolveReference(a, Object::kTypeName, where)));
    else if (a.is_object()) {
      // The method's object type tells which kind of asset to make.
      std::string assetType = Object::kTypeName;
      // Takes the first overload with a single reference parameter. If there is none, the asset is
      // requested as a plain Object, and MakePersistentCall decides whether it fits.
      if (const ComponentType* type = ComponentRegistry::FindFor(*target))
        for (auto* m : type->FindMethods(method))
          if (m->params.size() == 1 && m->params.front().kind == ValueType::Kind::Reference) {
            assetType = m->params.front().typeName;
            break;
          }
      keep = ResolveAsset(a, assetType, where);
      arg = FieldValue::Of(Ref<Object>(keep.get()));
    } else {
      Fail(where, "\"arg\" must be a boolean, number, string, null or an object, got " + JsonKind(a));
    }
    if (!MakePersistentCall(eventType.eventArguments, target, method, std::move(arg), false, &call, &why))
      Fail(where, why);
    call.keepAlive = std::move(keep);
    return call;
  }

  std::string name_;
  bool scene_;
  std::vector<Pending> pending_;
};

// A caller that passes an error string gets the message there and nothing is logged; with null it
// goes to the log instead.
void Report(std::string* error, const std::string& message) {
  if (error) *error = message;
  else Log::Error(message);
}

// Being a destructor, the decrement also runs when a load ends by an exception, so a failed
// template doesn't use up nesting levels for later ones.
struct NestingGuard {
  NestingGuard() { ++t_nesting; }
  ~NestingGuard() { --t_nesting; }
};

}  // namespace

// Returns the root, still detached, or null after reporting the error. On failure no partial tree
// is handed out. A root without a "name" takes the template's name.
std::shared_ptr<SceneObject> LoadObjectTemplate(std::string_view json, const std::string& templateName,
                                                std::string* error) {
  NestingGuard guard;
  Loader loader(templateName, false);
  try {
    // The guard has already counted this load, so 32 nested loads pass and the 33rd fails. The
    // check sits inside the try so that its Failure is reported like any other.
    if (t_nesting > kMaxNesting)
      loader.Fail("templates nest deeper than " + std::to_string(kMaxNesting) + " (one names itself?)");
    Json j = loader.Parse(json);
    if (!j.is_object()) loader.Fail("a template is a JSON object, got " + JsonKind(j));
    // The root must be in roots before ApplyFields runs, or every reference would resolve to
    // nothing.
    loader.roots.push_back(loader.BuildObject(j, nullptr, {}, false, templateName));
    loader.ApplyFields();
    return loader.roots.front();
  } catch (const Failure& f) {
    Report(error, f.message);
  } catch (const std::exception& e) {
    Report(error, "Template " + Quote(templateName) + ": " + e.what());
  }
  return nullptr;
}

// An empty "objects" list is a success and gives an empty vector; only nullopt means failure. One
// bad object fails the whole scene.
std::optional<std::vector<std::shared_ptr<SceneObject>>> LoadSceneTemplate(std::string_view json,
                                                                           const std::string& templateName,
                                                                           std::string* error) {
  NestingGuard guard;
  Loader loader(templateName, true);
  try {
    if (t_nesting > kMaxNesting)
      loader.Fail("templates nest deeper than " + std::to_string(kMaxNesting) + " (one names itself?)");
    Json j = loader.Parse(json);
    if (!j.is_object()) loader.Fail("a scene is a JSON object {\"objects\": [...]}, got " + JsonKind(j));
    for (auto& [key, value] : j.items())
      if (key != "objects") loader.Fail("unknown key " + Quote(key) + " (a scene has \"objects\")");
    auto it = j.find("objects");
    if (it == j.end()) loader.Fail("a scene needs \"objects\"");
    if (!it->is_array()) loader.Fail("\"objects\" must be a list, got " + JsonKind(*it));
    // All roots are built before any field is applied, so objects can refer to each other across
    // roots.
    for (auto& o : *it) loader.roots.push_back(loader.BuildObject(o, nullptr, {}, false, "SceneObject"));
    loader.ApplyFields();
    return std::move(loader.roots);
  } catch (const Failure& f) {
    Report(error, f.message);
  } catch (const std::exception& e) {
    Report(error, "Template " + Quote(templateName) + ": " + e.what());
  }
  return std::nullopt;
}

}  // namespace engine
