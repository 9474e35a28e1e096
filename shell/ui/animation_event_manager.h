#pragma once
// Script functions that the timed events of an object's clips call by name:
// a clip event "Event" with the text N calls the function registered under
// N with (this object, its parameter table or nil). The first registration
// of a name stays; there is no removal.
#include <map>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "lua/value.h"

namespace shell {

class AnimationEventManager : public engine::Behaviour {
  APPCRADLE_OBJECT(AnimationEventManager, engine::Behaviour)

 public:
  void AddEvent(const std::string& funcName, lua::Function func, lua::Table param);
  // The clip event's receiver.
  void Event(std::string_view funcName);

 protected:
  void OnDestroy() override;

 private:
  std::map<std::string, lua::Function, std::less<>> m_dic;
  std::map<std::string, lua::Table, std::less<>> p_dic;
};

}  // namespace shell
