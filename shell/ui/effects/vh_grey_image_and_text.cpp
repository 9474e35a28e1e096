/*
 * Collects the transforms of the subtree, then gives one graphic on each object the same shared
 * material, or null to take it away. The material is checked between the two steps, so a failed
 * load stops the call before any graphic has changed.
 */
#include "shell/ui/effects/vh_grey_image_and_text.h"

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/text/text.h"

namespace shell {

using engine::Graphic;

void VHGreyImageAndText::setGrey(bool isGrey) {
  engine::SceneObject* root = sceneObject();
  // Cleared before the root check, so allChild() does not show an earlier call's result.
  allChild_.clear();
  if (!root) return;
  for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>()) allChild_.emplace_back(t);
  // Loaded for both directions, which keeps grey() current; its absence stops only the greying.
  grey_ = engine::BuiltinResources::Load<engine::Material>(kGreyMaterialPath);
  if (isGrey && !grey_) {
    engine::Log::Error("VHGreyImageAndText '" + engine::Log::Value(root->name) + "': no built-in material \"" +
                       kGreyMaterialPath + "\"; nothing is greyed");
    return;
  }
  const std::shared_ptr<engine::Material> material = isGrey ? grey_ : nullptr;
  for (const auto& ref : allChild_) {
    engine::Transform* t = ref.Get();
    if (!t) continue;
    engine::SceneObject* go = t->sceneObject();
    Graphic* graphic = go->GetComponent<engine::Image>();
    if (!graphic) graphic = go->GetComponent<engine::Text>();
    if (!graphic) graphic = go->GetComponent<engine::RawImage>();
    if (graphic) graphic->SetMaterial(material);
  }
}

}  // namespace shell
