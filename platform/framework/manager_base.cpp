/*
 * Resolves managers by registry name through the facade and remembers them per component, so
 * repeated getter calls skip the facade's lock and its linear search. The typed getters cast the
 * cached Behaviour and give null if another type is registered under that name. The cache has no
 * lock of its own, so one component's getters should be used from one thread at a time, although
 * they are const.
 */
#include "framework/manager_base.h"

#include "framework/lua_manager.h"
#include "framework/object_pool_manager.h"
#include "framework/resource_manager.h"
#include "framework/sound_manager.h"
#include "framework/thread_manager.h"
#include "framework/timer_manager.h"

namespace framework {

engine::Behaviour* ManagerLookup::CachedManager(std::string_view name) const {
  // The first request creates an empty slot. A miss stores null there, which reads as unresolved
  // next time, so a manager registered later is still found.
  auto& slot = cache_[std::string(name)];
  if (engine::Behaviour* m = slot.Get()) return m;
  engine::Behaviour* found = Facade::Instance().GetManager(name);
  slot = found;
  return found;
}

LuaManager* ManagerLookup::GetLuaManager() const { return Cached<LuaManager>(ManagerName::Lua); }
ResourceManager* ManagerLookup::GetResManager() const { return Cached<ResourceManager>(ManagerName::Resource); }
engine::Behaviour* ManagerLookup::GetNetManager() const { return CachedManager(ManagerName::Network); }
SoundManager* ManagerLookup::GetSoundManager() const { return Cached<SoundManager>(ManagerName::Sound); }
TimerManager* ManagerLookup::GetTimerManager() const { return Cached<TimerManager>(ManagerName::Timer); }
ThreadManager* ManagerLookup::GetThreadManager() const { return Cached<ThreadManager>(ManagerName::Thread); }
ObjectPoolManager* ManagerLookup::GetObjPoolManager() const {
  return Cached<ObjectPoolManager>(ManagerName::ObjectPool);
}
engine::Behaviour* ManagerLookup::GetWebRequestManager() const { return CachedManager(ManagerName::Webrequest); }

}  // namespace framework
