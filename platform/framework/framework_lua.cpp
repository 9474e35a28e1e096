/*
 * Makes the framework's managers callable from Lua, with Manager and View bound first as the bases
 * the rest build on. LuaManager::Awake calls it on each state it opens, after the engine's own
 * classes and before the registered binders. Scripts get a manager object from a Managers getter
 * and then call the methods bound on its class.
 */
#include "framework/framework_lua.h"

#include "engine/scene_object.h"
#include "framework/lua_manager.h"
#include "framework/managers.h"
#include "framework/object_pool_manager.h"
#include "framework/resource_manager.h"
#include "framework/sound_manager.h"
#include "framework/timer_manager.h"
#include "lua/class.h"

namespace framework {

void BindFramework(lua::State& state) {
  lua::Class<Manager>(state, "Manager").Base<engine::Behaviour>();
  lua::Class<View>(state, "View").Base<engine::Behaviour>();
  // Only these two methods are bound here. InitStart and Close, which start and end the per-frame
  // driving, stay with the native side.
  lua::Class<LuaManager>(state, "LuaManager")
      .Base<Manager>()
      .Method("DoFile", &LuaManager::DoFile)
      .Method("LuaGC", &LuaManager::LuaGC);
  // The Defaults values stand in for arguments a script leaves out: PlaySound with just a name
  // plays at volume 1, and PlayBacksound gets true as its last argument.
  lua::Class<SoundManager>(state, "SoundManager")
      .Base<Manager>()
      .Method(
          "PlaySound", [](SoundManager& m, const std::string& name, float volume) { m.PlaySound(name, volume); },
          lua::Defaults{1.f})
      .Method("PlayBacksound", &SoundManager::PlayBacksound, lua::Defaults{true})
      .Method("StopBacksound", &SoundManager::StopBacksound)
      .Method("StopSounds", &SoundManager::StopSounds)
      .Method("SetBacksoundVolume", &SoundManager::SetBacksoundVolume)
      .Method("SetSoundOn", &SoundManager::SetSoundOn)
      .Property("soundOn", &SoundManager::soundOn)
      .Property("backsoundVolume", &SoundManager::backsoundVolume)
      .Property("currentBacksound", &SoundManager::currentBacksound);
  lua::Class<TimerManager>(state, "TimerManager")
      .Base<Manager>()
      .Method("AddTimer",
              [](TimerManager& m, const std::string& name, float interval, lua::Function fn) {
                // The script function sits behind a shared_ptr because std::function needs a
                // copyable callable. Copies of the timer callback then share one lua::Function,
                // which lives until the last copy is gone.
                auto shared = std::make_shared<lua::Function>(std::move(fn));
                m.AddTimer(name, interval, [shared] { shared->Call(); });
              })
      .Method("RemoveTimer", &TimerManager::RemoveTimer)
      .Method("StopTimer", &TimerManager::StopTimer)
      .Method("ResumeTimer", &TimerManager::ResumeTimer);
  lua::Class<ResourceManager>(state, "ResourceManager")
      .Base<Manager>()
      .Method("LoadAsset", [](ResourceManager& m, std::string_view bundle, std::string_view asset) {
        return m.LoadAsset(bundle, asset);
      });
  lua::Class<ObjectPoolManager>(state, "ObjectPoolManager")
      .Base<Manager>()
      .Method("Get", &ObjectPoolManager::Get)
      .Method("Release", &ObjectPoolManager::Release);
  // These getters are static and return engine::Behaviour pointers, so a script needs no facade
  // object to reach a manager and should expect nil where none is registered.
  lua::StaticClass(state, "Managers")
      .Function("GetPanelManager", &Managers::GetPanelManager)
      .Function("GetResManager", &Managers::GetResManager)
      .Function("GetNetManager", &Managers::GetNetManager)
      .Function("GetSoundManager", &Managers::GetSoundManager)
      .Function("GetTAManager", &Managers::GetTAManager)
      .Function("GetBossAnimateManager", &Managers::GetBossAnimateManager)
      .Function("GetWebReqManager", &Managers::GetWebReqManager)
      .Function("GetWebSocketManager", &Managers::GetWebSocketManager);
}

}  // namespace framework
