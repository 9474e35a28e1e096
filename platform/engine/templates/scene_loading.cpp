// Scenes::LoadScene / LoadSceneAsync: scene templates of the package.
#include <optional>

#include "engine/assets/package.h"
#include "engine/async_operation.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/templates/object_template.h"

namespace engine {
namespace {

using Roots = std::vector<std::shared_ptr<SceneObject>>;

// The scene's objects, built and still detached; nothing (and one error
// line) when the scene is missing or broken.
std::optional<Roots> ReadScene(const std::string& name) {
  auto fail = [&](const std::string& why) -> std::optional<Roots> {
    Log::Error("Scene '" + name + "' couldn't be loaded: " + why);
    return std::nullopt;
  };
  Package* package = Package::Current();
  if (!package) return fail("no application package is open");
  // Package refuses entry names that would leave its folder.
  const std::string entry = "scenes/" + name + ".json";
  std::string why;
  auto bytes = package->Read(entry, &why);
  if (!bytes) return fail(why);
  auto roots = LoadSceneTemplate(*bytes, entry, &why);
  if (!roots) return fail(why);
  return roots;
}

// Replaces the active scene: the old objects are destroyed (OnDestroy runs),
// KeepAcrossScenes ones stay, the new ones wake.
void Activate(const std::string& name, Roots roots) {
  Player* player = Player::CurrentOrNull();
  if (!player) return;
  Scene* scene = player->ResetActiveScene(name);
  scene->AddRootObjects(std::move(roots));
}

class SceneLoad final : public AsyncOperation {
 public:
  explicit SceneLoad(std::string name) : name(std::move(name)) {}
  void SetProgress(float p) { AsyncOperation::SetProgress(p); }
  void Finish() { AsyncOperation::Finish(); }

  const std::string name;
  Roots roots;
};

// End of the calling frame: build (progress 0.9). End of the next one:
// activate. Start of the frame after that: done.
void Activate(const std::shared_ptr<SceneLoad>& op) {
  Activate(op->name, std::move(op->roots));
  Player* player = Player::CurrentOrNull();
  if (!player) return;
  auto pump = std::make_shared<Player::PumpId>(0);
  *pump = player->AddPump(FramePhase::Transfers, [op, pump] {
    if (auto* p = Player::CurrentOrNull()) p->RemovePump(*pump);
    op->Finish();
  });
}

void Build(const std::shared_ptr<SceneLoad>& op) {
  auto roots = ReadScene(op->name);
  Player* player = Player::CurrentOrNull();
  if (!roots || !player) {
    op->Finish();  // failed: done at once, so nobody waits for it
    return;
  }
  op->roots = std::move(*roots);
  op->SetProgress(0.9f);
  player->AtEndOfFrame([op] { Activate(op); });
}

}  // namespace

namespace Scenes {

void LoadScene(const std::string& name) {
  Player* player = Player::CurrentOrNull();
  if (!player) {
    Log::Error("Scene '" + name + "' couldn't be loaded: no Player is running");
    return;
  }
  player->AtEndOfFrame([name] {
    if (auto roots = ReadScene(name)) Activate(name, std::move(*roots));
  });
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoad>(name);
  Player* player = Player::CurrentOrNull();
  if (!player) {
    Log::Error("Scene '" + name + "' couldn't be loaded: no Player is running");
    op->Finish();
    return op;
  }
  player->AtEndOfFrame([op] { Build(op); });
  return op;
}

}  // namespace Scenes
}  // namespace engine
