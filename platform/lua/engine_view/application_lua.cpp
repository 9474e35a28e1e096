// Script face of Application.
#include "engine/device/application.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

// Gives a Lua state its view of the application: first the enum for network reachability, then a
// static class whose entries point straight at the C++ members with no adapter between, so a
// changed signature there changes what scripts see.
void BindApplication(State& state) {
  using engine::Application;
  using engine::Reachability;
  // The numbers are cast from the C++ enumerators, so reordering those needs no edit here, but a
  // new enumerator needs its own row to get a name.
  RegisterEnum(state, "Reachability",
               {{"Offline", static_cast<lua_Integer>(Reachability::Offline)},
                {"CarrierData", static_cast<lua_Integer>(Reachability::CarrierData)},
                {"LocalNetwork", static_cast<lua_Integer>(Reachability::LocalNetwork)}});
  // Only targetFrameRate is bound with a setter as well; the other properties pass a getter alone.
  StaticClass(state, "Application")
      .Function("Quit", &Application::Quit)
      .Function("OpenURL", &Application::OpenURL)
      .StaticProperty("version", &Application::version)
      .StaticProperty("identifier", &Application::identifier)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("dataFolder", &Application::dataFolder)
      .StaticProperty("packagedContentFolder", &Application::packagedContentFolder)
      .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
      .StaticProperty("internetReachability", &Application::internetReachability)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate);
}

}  // namespace lua
