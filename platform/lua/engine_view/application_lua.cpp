// Script face of Application.
#include "engine/device/application.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

void BindApplication(State& state) {
  using engine::Application;
  using engine::NetworkReachability;
  // Each name is paired with the engine's own enumerator, so renumbering the enum carries over to
  // scripts by itself, while a new enumerator stays unknown to them until it is added to this
  // list.
  RegisterEnum(state, "NetworkReachability",
               {{"NotReachable", static_cast<lua_Integer>(NetworkReachability::NotReachable)},
                {"ReachableViaCarrierDataNetwork",
                 static_cast<lua_Integer>(NetworkReachability::ReachableViaCarrierDataNetwork)},
                {"ReachableViaLocalAreaNetwork",
                 static_cast<lua_Integer>(NetworkReachability::ReachableViaLocalAreaNetwork)}});
  // targetFrameRate is the one property bound with a setter beside its getter; the others get a
  // getter alone. The quoted names are what scripts use, so changing one breaks the scripts that
  // mention it even though the C++ still compiles.
  StaticClass(state, "Application")
      .Function("Quit", &Application::Quit)
      .Function("OpenURL", &Application::OpenURL)
      .StaticProperty("version", &Application::version)
      .StaticProperty("identifier", &Application::identifier)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("persistentDataPath", &Application::persistentDataPath)
      .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticProperty("temporaryCachePath", &Application::temporaryCachePath)
      .StaticProperty("internetReachability", &Application::internetReachability)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate);
}

}  // namespace lua
