#pragma once
// Small component types the template tests register.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"

namespace tmpl_test {

enum class Mode { Off, Slow, Fast };

struct Entry {
  std::string key;
  engine::Ref<engine::Object> obj;
  bool arr = false;
};

// What the hooks saw, in call order ("Awake Root count=3 target=Child").
std::vector<std::string>& Journal();

class Widget : public engine::Behaviour {
  APPCRADLE_OBJECT(Widget, engine::Behaviour)

 public:
  Widget() { ++live; }
  ~Widget() override { --live; }
  static inline int live = 0;  // Widgets in existence, to see that failures leave none

  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string title;
  engine::Vector2 v2;
  engine::Vector3 v3;
  engine::Vector4 v4;
  engine::Quaternion spin;
  engine::Color tint;
  Mode mode = Mode::Off;
  std::vector<int> numbers;
  std::vector<std::string> words;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<engine::Transform> targetTransform;
  engine::Ref<Widget> other;
  engine::Ref<engine::Object> anything;
  std::vector<engine::Ref<engine::SceneObject>> targets;
  std::vector<Entry> entries;
  std::shared_ptr<engine::TextResource> text;
  std::shared_ptr<engine::Sprite> sprite;
  std::shared_ptr<engine::SceneObject> prefab;
  engine::Event<> onClick;
  engine::Event<int> onValue;
  engine::Vector3 positionAtAwake;  // where the object was when it woke

  int doubled() const { return half_ * 2; }
  void SetDoubled(int v) { half_ = v / 2; }

  // Listener targets.
  void Ping() { Journal().push_back("Ping " + Owner()); }
  void SetCount(int v) { count = v; }
  void SetSpeed(float v) { speed = v; }
  void SetTitle(const std::string& v) { title = v; }
  void SetFlag(bool v) { flag = v; }
  void Aim(engine::SceneObject* go) { target = go; }
  void Fail() { throw std::runtime_error("widget failed"); }

  void Awake() override;
  void OnEnable() override { Journal().push_back("OnEnable " + Owner()); }
  void OnDestroy() override { Journal().push_back("OnDestroy " + Owner()); }

  std::string Owner() const { return sceneObject() ? sceneObject()->name : "?"; }

 private:
  int half_ = 0;
};

// Has no registered type: objects carrying it cannot be copied.
class Unregistered : public engine::Behaviour {
  APPCRADLE_OBJECT(Unregistered, engine::Behaviour)
};

class AbstractPart : public engine::Behaviour {
  APPCRADLE_OBJECT(AbstractPart, engine::Behaviour)
 public:
  virtual void Must() = 0;
};

// Derived from Widget: inherits its fields and methods.
class FancyWidget : public Widget {
  APPCRADLE_OBJECT(FancyWidget, Widget)
 public:
  std::string style;
};

// Finds other scene objects while it wakes.
class Seeker : public engine::Behaviour {
  APPCRADLE_OBJECT(Seeker, engine::Behaviour)
 public:
  std::string lookFor;
  bool found = false;
  void Awake() override;
};

void RegisterTestComponents();

}  // namespace tmpl_test
