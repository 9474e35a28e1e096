#include "engine/ui/events/raycaster.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/events/hit_filter.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine::Raycaster {
namespace {

struct Walk {
  Vector2 point;
  Camera* camera;
  int sortingOrder;
  int depth = 0;
  std::vector<RaycastHit>* hits;
};

// Filters and groups apply to the object they sit on and everything below:
// a refusal prunes the subtree.
bool Refuses(const SceneObject& object, const Walk& walk, bool& blocks) {
  for (const auto& c : object.components()) {
    if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->isActiveAndEnabled())
      blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
    if (auto* filter = dynamic_cast<const HitFilter*>(c.get())) {
      auto* b = dynamic_cast<const Behaviour*>(c.get());
      if ((!b || b->isActiveAndEnabled()) && !filter->AllowsHit(walk.point, walk.camera)) return true;
    }
  }
  return false;
}

void Visit(SceneObject& object, Walk& walk, bool blocks) {
  if (!object.activeSelf() || object.IsDestroyed()) return;
  if (Refuses(object, walk, blocks)) return;
  if (auto* graphic = object.GetComponent<Graphic>(); graphic && graphic->isActiveAndEnabled()) {
    const int depth = walk.depth++;
    const UiRect* rect = graphic->uiRect();
    if (blocks && graphic->raycastTarget && rect && (!walk.camera || walk.camera->Sees(object)) &&
        ScreenPoint::RectangleContains(*rect, walk.point, walk.camera)) {
      RaycastHit hit;
      hit.object = &object;
      hit.graphic = graphic;
      hit.camera = walk.camera;
      hit.sortingOrder = walk.sortingOrder;
      hit.depth = depth;
      hit.screenPosition = walk.point;
      walk.hits->push_back(std::move(hit));
    }
  }
  const Transform* t = object.transform();
  for (int i = 0; t && i < t->childCount(); ++i)
    if (Transform* child = t->GetChild(i)) Visit(*child->sceneObject(), walk, blocks);
}

}  // namespace

void RaycastCanvas(Canvas& canvas, Vector2 screenPoint, std::vector<RaycastHit>& hits) {
  if (!canvas.isActiveAndEnabled() || !canvas.sceneObject()) return;
  Camera* camera = canvas.eventCamera();
  if (camera && !camera->pixelRect().Contains(screenPoint)) return;
  const size_t first = hits.size();
  Walk walk{screenPoint, camera, canvas.sortingOrder, 0, &hits};
  Visit(*canvas.sceneObject(), walk, CanvasGroup::AllowsRaycasts(canvas.sceneObject()));
  std::reverse(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end());
}

void RaycastAll(Vector2 screenPoint, std::vector<RaycastHit>& hits) {
  hits.clear();
  const std::vector<Canvas*> canvases = Canvas::RootCanvasesInDrawOrder();
  for (size_t i = canvases.size(); i-- > 0;) RaycastCanvas(*canvases[i], screenPoint, hits);
}

}  // namespace engine::Raycaster
