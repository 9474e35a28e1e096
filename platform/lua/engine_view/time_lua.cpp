// Script face of Time: the running Player's frame time.
#include "engine/time.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

// Each property is a lambda that asks engine::Time at the moment of the access, so no value is
// cached on the Lua side. fixedDeltaTime and timeScale also get a setter; the other six are
// registered with a getter alone.
void BindTime(State& state) {
  namespace T = engine::Time;
  StaticClass(state, "Time")
      .StaticProperty("time", [] { return T::timeAsDouble(); })
      .StaticProperty("unscaledTime", [] { return T::unscaledTime(); })
      .StaticProperty("deltaTime", [] { return T::deltaTime(); })
      .StaticProperty("unscaledDeltaTime", [] { return T::unscaledDeltaTime(); })
      .StaticProperty("realTimeSinceStart", [] { return T::realTimeSinceStart(); })
      .StaticProperty("frameCount", [] { return T::frameCount(); })
      .StaticProperty(
          "fixedDeltaTime", [] { return T::fixedDeltaTime(); }, [](float s) { T::SetFixedDeltaTime(s); })
      .StaticProperty(
          "timeScale", [] { return T::timeScale(); }, [](float s) { T::SetTimeScale(s); });
}

}  // namespace lua
