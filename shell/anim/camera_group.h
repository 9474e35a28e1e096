#pragma once
// The off-screen stage of the boss animations: one node per boss, each with
// its own camera rendering into its own texture, side by side `offset`
// units apart so that each camera sees only its boss.
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/ui/render_texture.h"

namespace engine {
class SceneObject;
}

namespace shell {

class CameraGroup : public engine::Behaviour {
  APPCRADLE_OBJECT(CameraGroup, engine::Behaviour)

 public:
  // Where a boss stands in its node and how it is scaled.
  struct Placement {
    float x = 0, y = 0, width = 1, height = 1;
  };

  // The prototype whose size and format every boss texture copies.
  std::shared_ptr<engine::RenderTexture> renderTex;
  float offset = 450;
  // The local x of the next node.
  float curX = 0;

  // Replaces the node of `baseName` with a new one made from `nodeTemplate`
  // (which carries the camera), holding a copy of `bossTemplate` named
  // `baseName`. Null, with one log line, when the group has no prototype
  // texture or the node template no camera.
  engine::SceneObject* AddBoss(const engine::SceneObject& nodeTemplate, const engine::SceneObject& bossTemplate,
                               const std::string& baseName, Placement placement);
  // The texture of the node of `baseName`, or null.
  engine::RenderTexture* TextureOf(const std::string& baseName) const;

 protected:
  // The group is ready as soon as it exists: a boss added in the frame it is
  // made in takes the first slot, at `offset`, like any later one.
  void Awake() override { curX = offset; }
};

}  // namespace shell
