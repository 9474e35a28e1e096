/*
 * Keeps one off-screen stage for boss animations and turns asset names into the base names its
 * nodes are filed under. Init must come first: it makes the group that InitBossTemplate hands
 * templates to and that GetTextureByName asks for textures. Both references are weak in effect, so
 * they are read again through Get() after anything that may run scripts.
 */
#include "shell/anim/boss_animation_render_manager.h"

#include <memory>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/transform.h"
#include "engine/ui/render_texture.h"
#include "framework/resource_manager.h"

namespace shell {
namespace {

std::string Quoted(std::string_view text) { return "\"" + engine::Log::Value(text) + "\""; }

constexpr const char* kWho = "BossAnimationRenderManager: ";

}  // namespace

// Cuts at the last "/" first and then at the first "." of what remains, so dots in folder names
// don't count: "v1.2/dragon.big.prefab" gives "dragon". A file part that starts with a dot, such
// as "bosses/.prefab", gives nothing, as the base name would be empty.
std::optional<std::string> BossAnimationRenderManager::BaseName(std::string_view asset) {
  const size_t slash = asset.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? asset : asset.substr(slash + 1);
  const size_t dot = file.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(file.substr(0, dot));
}

std::shared_ptr<engine::SceneObject> BossAnimationRenderManager::LoadTemplate(const std::string& bundle,
                                                                              const std::string& asset) {
  framework::ResourceManager* resources = GetResManager();
  auto prefab = resources ? resources->LoadAsset(bundle, asset) : nullptr;
  if (!prefab)
    engine::Log::Error(kWho + std::string("no template ") + Quoted(asset) + " in the bundle " + Quoted(bundle));
  return prefab;
}

void BossAnimationRenderManager::Init() {
  // Taken down before loading, so a failed Init leaves no group rather than the earlier one.
  RemoveAllNode();
  auto prefab = LoadTemplate(kBundle, kGroupAsset);
  if (!prefab) return;
  // Its hooks may run scripts that destroy it at once.
  const engine::Ref<engine::SceneObject> instance = engine::Instantiate(prefab.get());
  engine::SceneObject* made = instance.Get();
  if (!made) return;
  made->transform()->SetPosition({-1400, -800, 0});
  auto* component = made->GetComponent<CameraGroup>();
  if (!component) {
    engine::Log::Error(kWho + std::string(kGroupAsset) + " has no CameraGroup");
    // Neither reference has been set yet, so the half-made stage has to be destroyed here or
    // nothing would hold on to it.
    engine::Object::DestroyImmediate(made);
    return;
  }
  cameraGroup = made;
  group = component;
}

void BossAnimationRenderManager::InitBossTemplate(const std::string& bundle, const std::string& asset,
                                                  CameraGroup::Placement placement) {
  const std::optional<std::string> base = BaseName(asset);
  if (!base) {
    engine::Log::Error(kWho + std::string("the boss asset name ") + Quoted(asset) +
                       " has no \".\" after its last \"/\"");
    return;
  }
  if (!group.Get()) {
    engine::Log::Error(kWho + std::string("no camera group for the boss ") + Quoted(*base) + ": call Init first");
    return;
  }
  auto node = LoadTemplate(kBundle, kNodeAsset);
  // The boss is loaded only when the node template was found, which keeps a failure to one log
  // line.
  auto boss = node ? LoadTemplate(bundle, asset) : nullptr;
  // Loading may have run scripts that took the group down.
  CameraGroup* stage = group.Get();
  if (!boss || !stage) return;
  stage->AddBoss(*node, *boss, *base, placement);
}

engine::RenderTexture* BossAnimationRenderManager::GetTextureByName(const std::string& asset) const {
  const std::optional<std::string> base = BaseName(asset);
  if (!base) {
    engine::Log::Error(kWho + std::string("the boss asset name ") + Quoted(asset) +
                       " has no \".\" after its last \"/\"");
    return nullptr;
  }
  CameraGroup* stage = group.Get();
  return stage ? stage->TextureOf(*base) : nullptr;
}

void BossAnimationRenderManager::RemoveAllNode() {
  if (engine::SceneObject* made = cameraGroup.Get()) engine::Object::Destroy(made);
  // Emptied at once, so that look-ups right after this find no group, whenever the destruction
  // itself takes effect.
  cameraGroup = nullptr;
  group = nullptr;
}

}  // namespace shell
