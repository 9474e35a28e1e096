#pragma once
// The start-up spine: the scene component Main, the facade that knows the
// start-up command, and the command that creates every manager in order.
#include "engine/component.h"
#include "framework/facade.h"

namespace shell {

// Start-up component of the start-up scene: asks the facade to start up
// before the first frame.
class Main : public engine::Behaviour {
  APPCRADLE_OBJECT(Main, engine::Behaviour)
 public:
  void Start() override;
};

// The application's facade: registers "StartUp" at creation.
class AppFacade : public framework::Facade {
 public:
  AppFacade();
  // Makes AppFacade the process-wide facade from now on.
  static void Install();
};

class StartUpCommand : public framework::ControllerCommand {
 public:
  void Execute(const framework::Message& message) override;
};

}  // namespace shell
