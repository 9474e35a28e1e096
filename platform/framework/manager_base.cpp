#include "framework/manager_base.h"

#include "framework/lua_manager.h"
#include "framework/object_pool_manager.h"
#include "framework/resource_manager.h"
#include "framework/sound_manager.h"
#include "framework/thread_manager.h"
#include "framework/timer_manager.h"

namespace framework {

engine::MonoBehaviour* ManagerLookup::CachedManager(std::string_view name) const {
  auto& slot = cache_[std::string(name)];
  if (engine::MonoBehaviour* m = slot.Get()) return m;
  engine::MonoBehaviour* found = Facade::Instance().GetManager(name);
  slot = found;
  return found;
}

LuaManager* ManagerLookup::GetLuaManager() const { return Cached<LuaManager>(ManagerName::Lua); }
ResourceManager* ManagerLookup::GetResManager() const { return Cached<ResourceManager>(ManagerName::Resource); }
engine::MonoBehaviour* ManagerLookup::GetNetManager() const { return CachedManager(ManagerName::Network); }
SoundManager* ManagerLookup::GetSoundManager() const { return Cached<SoundManager>(ManagerName::Sound); }
TimerManager* ManagerLookup::GetTimerManager() const { return Cached<TimerManager>(ManagerName::Timer); }
ThreadManager* ManagerLookup::GetThreadManager() const { return Cached<ThreadManager>(ManagerName::Thread); }
ObjectPoolManager* ManagerLookup::GetObjPoolManager() const {
  return Cached<ObjectPoolManager>(ManagerName::ObjectPool);
}
engine::MonoBehaviour* ManagerLookup::GetWebRequestManager() const {
  return CachedManager(ManagerName::Webrequest);
}

}  // namespace framework
