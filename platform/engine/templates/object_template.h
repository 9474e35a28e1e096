#pragma once
// Object templates: JSON trees of objects with components and their fields.
// A prefab holds one object tree; a scene file holds a list of root objects.
//
//   {"name": "ShopPanel", "ui": true, "layer": 5,
//    "components": [
//      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
//      {"type": "ShopView", "fields": {
//        "title": "Shop",
//        "content": {"ref": "Scroll/Content"},
//        "label": {"ref": "Scroll/Content/Item", "component": "Text"},
//        "background": {"resource": "Sprites/bg"},
//        "icon": {"asset": "icons/coin"}}}],
//    "children": [
//      {"name": "Close", "components": [
//        {"type": "Button", "fields": {"onClick": [
//          {"target": {"ref": "", "component": "ShopView"}, "method": "Close"},
//          {"target": {"ref": "Scroll"}, "method": "SetActive", "arg": false}]}}]},
//      {"name": "Scroll", "active": false, "children": [{"name": "Content", "children": [{"name": "Item"}]}]}]}
//
// Object keys, all optional: "name" (a prefab root defaults to the
// template's name, other objects to "SceneObject"), "tag" ("Untagged"),
// "layer" (0..31, default 0), "active" (true), "ui" (a UiRect instead
// of a Transform; default: the parent's, and true when a "UiRect"
// entry is listed), "components", "children".
//
// A component entry has a "type" and optional "fields". Entries of type
// "Transform" or "UiRect" set the object's own transform instead of
// adding one. Fields are applied in the order their type registered them
// (see component_registry.h), not in file order. Values:
// - booleans, integers, numbers and strings as JSON values; enums by name;
// - Vector2/3/4 as [x, y(, z, w)] or {"x": .., "y": ..}; Color as [r, g, b(, a)],
//   {"r": .., ...} or "#RRGGBB(AA)"; rotations as Euler degrees [x, y, z];
// - references: {"ref": path} names an object by its "/" path of names from
//   the template root ("" is the root; in a scene file the first name is a
//   root object's); "component" picks one of its components, and defaults
//   to the field's own type when that is a component type;
// - assets: {"resource": path} (the package's Resources/) or {"asset": name}
//   (the bundle, or the resources, the template itself comes from);
// - lists as arrays; structs as objects of their fields; null clears a
//   reference or an asset;
// - events: a list of listeners {"target": reference, "method": name,
//   "arg": value}. "arg" is a boolean, number, string, null or an object
//   (a reference or an asset); without "arg", a method that takes a value
//   receives the event's own first argument.
//
// A scene file: {"objects": [object, ...]}.
//
// An error is one line naming the template, the object path (from the root,
// root name included) and the fault, e.g.
//   Template 'ShopPanel': object 'ShopPanel/Close', component 'Button', field 'onClick[0]': 'ShopView' has no method
//   'Clos'
// A template with an error makes nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// The object tree a prefab template describes, detached: its components stay
// dormant (no Awake) until a copy of it is attached (Instantiate). Null and
// the error in `error` (logged when null) on failure.
std::shared_ptr<SceneObject> LoadObjectTemplate(std::string_view json, const std::string& templateName,
                                                std::string* error = nullptr);

// The root objects of a scene file, detached, in file order.
std::optional<std::vector<std::shared_ptr<SceneObject>>> LoadSceneTemplate(std::string_view json,
                                                                           const std::string& templateName,
                                                                           std::string* error = nullptr);

}  // namespace engine
