#pragma once
// Finding what a player would aim at: an object by its hierarchy path or by
// the text it shows, and the screen point at its middle.
#include <optional>
#include <string_view>

#include "engine/math.h"

namespace engine {

class SceneObject;

namespace Automation {

// An active object by "Root/Child/Grandchild" from a root of a loaded
// scene (as SceneObject::Find); null when there is none.
SceneObject* FindByPath(std::string_view path);
// The first active Text (hierarchy order, active scene first) whose text
// is exactly `text`; null when none shows it.
SceneObject* FindByText(std::string_view text);
// The screen pixel at the middle of the object's UI rectangle, seen through
// its canvas's camera; nullopt for an object without a rectangle or canvas.
std::optional<Vector2> ScreenCenterOf(const SceneObject& object);

}  // namespace Automation
}  // namespace engine
