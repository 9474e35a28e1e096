#include "engine/ui/events/raycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/hit_filter.h"
#include "engine/ui_rect.h"

namespace engine::Raycaster {
namespace {

// The rect's corners on the screen form a parallelogram (the cameras are
// orthographic); the point is inside when its coordinates along the two
// edges from the bottom-left corner are in [0, 1): the left and bottom
// edges count, the right and top ones do not, as in
// ScreenPoint::RectangleContains. Cheaper than it: no matrix inverse.
bool Contains(const UiRect& rect, Vector2 point, const Camera* camera) {
  const Rect r = rect.rect();
  const Matrix4x4 m = rect.localToWorldMatrix();
  auto screen = [&](float x, float y) {
    const Vector3 w = m.MultiplyPoint({x, y, 0});
    if (!camera) return Vector2{w.x, w.y};
    const Vector3 s = camera->WorldToScreenPoint(w);
    return Vector2{s.x, s.y};
  };
  const Vector2 o = screen(r.x, r.y), right = screen(r.xMax(), r.y), up = screen(r.x, r.yMax());
  const float ux = right.x - o.x, uy = right.y - o.y, vx = up.x - o.x, vy = up.y - o.y;
  const float det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-12f) return false;  // edge-on or empty
  const float px = point.x - o.x, py = point.y - o.y;
  const float a = (px * vy - py * vx) / det, b = (ux * py - uy * px) / det;
  return a >= 0 && a < 1 && b >= 0 && b < 1;
}

struct Walk {
  Vector2 point;
  Camera* camera;
  int sortingOrder;
  int depth = 0;
  std::vector<RaycastHit>* hits;
  bool checkFilters = true;
};

// Filters and groups apply to the object they sit on and everything below:
// a refusal prunes the subtree.
bool Refuses(const SceneObject& object, const Walk& walk, bool& blocks) {
  for (const auto& c : object.components()) {
    if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->isActiveAndEnabled())
      blocks = group->overridesParents ? group->blocksHits : blocks && group->blocksHits;
    if (auto* filter = dynamic_cast<const HitFilter*>(c.get())) {
      auto* b = dynamic_cast<const Behaviour*>(c.get());
      if ((!b || b->isActiveAndEnabled()) && !filter->AllowsHit(walk.point, walk.camera)) return true;
    }
  }
  return false;
}

// The object's first graphic. By type name, not dynamic_cast: the walk
// asks every object of every canvas, and a cast costs several times more.
Graphic* GraphicOf(const SceneObject& object) {
  const auto& components = object.components();
  // The first is the object's transform, never a graphic.
  for (size_t i = 1; i < components.size(); ++i)
    if (const auto& c = components[i]; c->IsA(Graphic::kTypeName) && !c->IsDestroyed())
      return static_cast<Graphic*>(c.get());
  return nullptr;
}

void Visit(SceneObject& object, Walk& walk, bool blocks) {
  if (!object.activeSelf() || object.IsDestroyed()) return;
  if (walk.checkFilters && Refuses(object, walk, blocks)) return;
  if (Graphic* graphic = GraphicOf(object); graphic && graphic->isActiveAndEnabled()) {
    const int depth = walk.depth++;
    Transform* own = object.transform();
    const UiRect* rect = own && own->isUiRect() ? static_cast<const UiRect*>(own) : nullptr;
    if (blocks && graphic->hitTarget && rect && (!walk.camera || walk.camera->Sees(object)) &&
        Contains(*rect, walk.point, walk.camera)) {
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
  for (int i = 0; i < t->childCount(); ++i)
    if (Transform* child = t->GetChild(i)) Visit(*child->sceneObject(), walk, blocks);
}

}  // namespace

void RaycastCanvas(Canvas& canvas, Vector2 screenPoint, std::vector<RaycastHit>& hits) {
  if (!canvas.isActiveAndEnabled() || !canvas.sceneObject()) return;
  Camera* camera = canvas.eventCamera();
  if (camera && !camera->pixelRect().Contains(screenPoint)) return;
  const size_t first = hits.size();
  Walk walk{screenPoint, camera, canvas.sortingOrder,
            0,           &hits,  HitFilter::liveCount() > 0 || CanvasGroup::liveCount() > 0};
  Visit(*canvas.sceneObject(), walk, CanvasGroup::AllowsRaycasts(canvas.sceneObject()));
  std::reverse(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end());
}

void RaycastAll(Vector2 screenPoint, std::vector<RaycastHit>& hits) {
  hits.clear();
  // Kept between casts: a touch moving each frame allocates nothing. Taken
  // out while in use, so a cast made from inside this one gets a list of its own.
  static thread_local std::vector<Canvas*> kept;
  std::vector<Canvas*> canvases = std::move(kept);
  Canvas::RootCanvasesInDrawOrder(canvases);
  for (size_t i = canvases.size(); i-- > 0;) RaycastCanvas(*canvases[i], screenPoint, hits);
  kept = std::move(canvases);
}

}  // namespace engine::Raycaster
