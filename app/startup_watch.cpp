#include "app/startup_watch.h"

#include "engine/component.h"
#include "engine/player.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"

namespace app {

struct StartupWatch::State {
  engine::Player* player = nullptr;
  std::string failure;

  void Fail(std::string line) {
    if (!failure.empty()) return;
    failure = std::move(line);
    if (player) player->RequestQuit();
  }
};

StartupWatch::StartupWatch(engine::Player& player, std::string scene) : state_(std::make_shared<State>()) {
  state_->player = &player;
  // A fresh run: its scripts have not started, whatever an earlier run in
  // this process did.
  shell::GameManager::initialize = false;

  // The load runs at the end of the first frame; this task runs right after
  // it. A scene that loaded is a new active scene of that name.
  std::weak_ptr<State> weak = state_;
  const engine::Scene* before = engine::Scenes::GetActiveScene();
  player.AtEndOfFrame([weak, before, scene = std::move(scene)] {
    auto state = weak.lock();
    if (!state) return;
    const engine::Scene* now = engine::Scenes::GetActiveScene();
    if (!now || now == before || now->name() != scene)
      state->Fail("the start-up scene '" + scene + "' could not be loaded (the error is logged above)");
  });

  engine::RoutineScheduler::SetFailureListener([weak](const engine::Behaviour* owner, const std::string& what) {
    auto state = weak.lock();
    if (!state || shell::GameManager::initialize || !owner) return;
    const engine::SceneObject* host = owner->sceneObject();
    if (!host || host->name != shell::ManagerName::Game) return;
    state->Fail("the start-up failed before the scripts started: routine of " + std::string(owner->GetTypeName()) +
                " failed: " + what);
  });
}

StartupWatch::~StartupWatch() {
  engine::RoutineScheduler::SetFailureListener({});
  state_->player = nullptr;
}

bool StartupWatch::failed() const { return !state_->failure.empty(); }
const std::string& StartupWatch::failure() const { return state_->failure; }

}  // namespace app
