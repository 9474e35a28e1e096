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
  const std::string nodeName = baseName + "Node";
  std::vector<engine::SceneObject*> old;
  for (engine::Transform* child : transform()->children())
    if (child->sceneObject()->name == nodeName) old.push_back(child->sceneObject());
  for (engine::SceneObject* node : old) engine::Object::DestroyImmediate(node);

  engine::SceneObject* node = engine::Instantiate(&nodeTemplate, transform(), false);
  if (!node) return nullptr;
  node->name = nodeName;
  engine::SceneObject* boss = engine::Instantiate(&bossTemplate, node->transform(), false);
  if (boss) {
    boss->name = baseName;
    boss->transform()->SetLocalPosition({placement.x, placement.y, 1});
    boss->transform()->SetLocalScale({placement.width, placement.height, 1});
  }
  auto texture = engine::RenderTexture::Create(renderTex->width(), renderTex->height(), baseName);
  texture->format = renderTex->format;
  if (auto* camera = node->GetComponentInChildren<engine::Camera>(true)) camera->SetTargetTexture(texture);
  node->transform()->SetLocalPosition({curX, 0, 0});
  curX += offset;
  return node;
}

engine::RenderTexture* CameraGroup::TextureOf(const std::string& baseName) const {
  engine::Transform* node = nullptr;
  for (engine::Transform* child : transform()->children())
    if (child->sceneObject()->name == baseName + "Node") node = child;
  if (!node) return nullptr;
  auto* camera = node->sceneObject()->GetComponentInChildren<engine::Camera>(true);
  return camera ? camera->targetTexture() : nullptr;
}

}  // namespace shell
