#pragma once
// Boss animations rendered off-screen into textures shown in the UI: `Init`
// makes the camera group (the bundle "BossAnimate"'s "CameraGroup.prefab"),
// `InitBossTemplate` gives a boss a node of its own with a camera and a
// render texture, `GetTextureByName` hands the texture to the scripts (for a
// RawImage), and `RemoveAllNode` takes the whole stage down.
//
// A boss is known by its base name: its asset name after the last "/" and
// before the first "." ("bosses/dragon_01.prefab" -> "dragon_01").
#include <optional>
#include <string>
#include <string_view>

#include "framework/manager_base.h"
#include "shell/anim/camera_group.h"

namespace engine {
class RenderTexture;
class SceneObject;
}  // namespace engine

namespace shell {

class BossAnimationRenderManager : public framework::Manager {
  APPCRADLE_OBJECT(BossAnimationRenderManager, framework::Manager)

 public:
  static constexpr const char* kBundle = "BossAnimate";
  static constexpr const char* kGroupAsset = "CameraGroup.prefab";
  static constexpr const char* kNodeAsset = "BossNode.prefab";

  engine::Ref<engine::SceneObject> cameraGroup;
  engine::Ref<CameraGroup> group;

  // A second Init replaces the group (and its nodes) with a new one.
  void Init();
  // Creates or replaces the boss's node; one log line and nothing else when
  // there is no group, the name has no base name or a template is missing.
  void InitBossTemplate(const std::string& bundle, const std::string& asset, CameraGroup::Placement placement);
  // Null when the boss has no node.
  engine::RenderTexture* GetTextureByName(const std::string& asset) const;
  void RemoveAllNode();

  // Nothing when `asset` has no "." after its last "/".
  static std::optional<std::string> BaseName(std::string_view asset);

 private:
  std::shared_ptr<engine::SceneObject> LoadTemplate(const std::string& bundle, const std::string& asset);
};

}  // namespace shell
