#pragma once
// Component base of managers and views: cached getters of the other managers,
// each resolved on first use and kept; a miss is retried on the next call.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/component.h"
#include "framework/facade.h"
#include "framework/notices.h"

namespace framework {

class LuaManager;
class ResourceManager;
class SoundManager;
class TimerManager;
class ThreadManager;
class ObjectPoolManager;

// Mixed into Manager and View.
class ManagerLookup {
 public:
  Facade& facade() const { return Facade::Instance(); }
  LuaManager* GetLuaManager() const;
  ResourceManager* GetResManager() const;
  engine::Behaviour* GetNetManager() const;  // never registered: always null
  SoundManager* GetSoundManager() const;
  TimerManager* GetTimerManager() const;
  ThreadManager* GetThreadManager() const;
  ObjectPoolManager* GetObjPoolManager() const;
  engine::Behaviour* GetWebRequestManager() const;

  template <class T>
  T* Cached(std::string_view name) const {
    return dynamic_cast<T*>(CachedManager(name));
  }

 private:
  engine::Behaviour* CachedManager(std::string_view name) const;
  mutable std::unordered_map<std::string, engine::Ref<engine::Behaviour>> cache_;
};

// Base of the long-lived managers: their per-frame and first-frame hooks do
// nothing unless a manager overrides them.
class Manager : public engine::Behaviour, public ManagerLookup {
  APPCRADLE_OBJECT(Manager, engine::Behaviour)
};

// A component that receives the notices it registered for with
// Facade::RegisterViewCommand.
class View : public engine::Behaviour, public ManagerLookup {
  APPCRADLE_OBJECT(View, engine::Behaviour)
 public:
  virtual void OnMessage(const Message& message) { (void)message; }
};

}  // namespace framework
