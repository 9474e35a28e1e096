/*
 * Builds and finds the nodes of the boss stage. AddBoss removes the boss's old node, copies the
 * node template under this group, puts the boss copy inside it and gives the node's camera a new
 * texture. TextureOf goes the other way, from the base name through the node's name to the
 * camera's texture, so both must form the node name alike.
 */
#include "shell/anim/camera_group.h"

#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"

namespace shell {
namespace {

std::string Quoted(std::string_view text) { return "\"" + engine::Log::Value(text) + "\""; }

}  // namespace

engine::SceneObject* CameraGroup::AddBoss(const engine::SceneObject& nodeTemplate,
                                          const engine::SceneObject& bossTemplate, const std::string& baseName,
                                          Placement placement) {
  if (!renderTex) {
    engine::Log::Error("CameraGroup: no renderTex to copy for the boss " + Quoted(baseName));
    return nullptr;
  }
  if (!nodeTemplate.GetComponentInChildren<engine::Camera>(true)) {
    engine::Log::Error("CameraGroup: the node template " + Quoted(nodeTemplate.name) + " has no Camera");
    return nullptr;
  }
  // Size and format are copied out before any hook runs, so later steps don't depend on what
  // scripts do to renderTex.
  const int width = renderTex->width(), height = renderTex->height();
  const engine::RenderTexture::Format format = renderTex->format;
  // Destroying and making objects runs their hooks, scripts among them,
  // which may take this group or the new node down: checked after each.
  const engine::Ref<CameraGroup> self(this);
  const std::string nodeName = baseName + "Node";
  // Gathered first and destroyed afterwards, because destroying a child changes the list being
  // walked. Holding references also copes with a hook that destroys another of these nodes.
  std::vector<engine::Ref<engine::SceneObject>> old;
  for (engine::Transform* child : transform()->children())
    if (child->sceneObject()->name == nodeName) old.emplace_back(child->sceneObject());
  for (const auto& node : old)
    if (engine::SceneObject* gone = node.Get()) engine::Object::DestroyImmediate(gone);
  if (!self.Get()) return nullptr;

  const engine::Ref<engine::SceneObject> node = engine::Instantiate(&nodeTemplate, transform(), false);
  if (!self.Get() || !node.Get()) return nullptr;
  node.Get()->name = nodeName;
  const engine::Ref<engine::SceneObject> boss = engine::Instantiate(&bossTemplate, node.Get()->transform(), false);
  if (!self.Get() || !node.Get()) return nullptr;
  // A boss that its own hooks destroyed is no failure: the node stays, with its camera and texture
  // but no boss.
  if (engine::SceneObject* made = boss.Get()) {
    made->name = baseName;
    made->transform()->SetLocalPosition({placement.x, placement.y, 1});
    made->transform()->SetLocalScale({placement.width, placement.height, 1});
  }
  auto texture = engine::RenderTexture::Create(width, height, baseName);
  texture->format = format;
  if (auto* camera = node.Get()->GetComponentInChildren<engine::Camera>(true)) camera->SetTargetTexture(texture);
  node.Get()->transform()->SetLocalPosition({curX, 0, 0});
  // Moves on for replacements too, so slots aren't reused. With offset 450 the first node stands
  // at 450 and the second at 900; adding the first boss again puts its new node at 1350.
  curX += offset;
  return node.Get();
}

engine::RenderTexture* CameraGroup::TextureOf(const std::string& baseName) const {
  engine::Transform* node = nullptr;
  // Without a break, the last child of that name wins.
  for (engine::Transform* child : transform()->children())
    if (child->sceneObject()->name == baseName + "Node") node = child;
  if (!node) return nullptr;
  auto* camera = node->sceneObject()->GetComponentInChildren<engine::Camera>(true);
  return camera ? camera->targetTexture() : nullptr;
}

}  // namespace shell
