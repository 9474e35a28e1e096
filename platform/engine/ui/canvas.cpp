/*
 * Fits root canvases to the screen or to a camera's view, and lists canvases for drawing.
 * UpdateLayout takes the pixel rectangle and scaleFactor, derives the canvas size, scale and
 * placement, and writes only what differs noticeably. It runs when a canvas is enabled and again
 * through UpdateAllLayouts. Nested canvases follow their root, and the registry filled by OnEnable
 * and OnDisable feeds the lists and the update pass.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

struct Enabled {
  std::vector<Ref<Canvas>> canvases;
  uint64_t nextOrder = 1;
};

Enabled& Canvases() {
  static Enabled* enabled = new Enabled();  // canvases may be disabled during static shut-down
  return *enabled;
}

// Values read back through the transform chain differ in the last bits;
// close enough is left alone, so an unchanged screen changes nothing.
bool Near(float a, float b) {
  // The tolerance is relative above 1 and absolute below it: 1920 and 1920.1 match (limit 0.192),
  // while 0 and 0.001 do not.
  return std::fabs(a - b) <= 1e-4f * std::fmax(1.f, std::fmax(std::fabs(a), std::fabs(b)));
}
bool Near(Vector2 a, Vector2 b) { return Near(a.x, b.x) && Near(a.y, b.y); }
bool Near(Vector3 a, Vector3 b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
bool Near(Quaternion a, Quaternion b) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  return std::fabs(dot) >= 1 - 1e-6f;
}

Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

}  // namespace

float Canvas::scaleFactor() const {
  if (scaleMode == ScaleMode::FixedPixels) return constantScaleFactor_;
  const Vector2 screen = pixelRect().size();
  if (screen.x <= 0 || screen.y <= 0 || !(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1;
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  // 0 follows the width, 1 the height; NaN counts as 0.
  const float match = std::isnan(heightWeight) ? 0.f : MathUtil::Clamp01(heightWeight);
  // Blending logarithms makes doubling and halving weigh the same. A 1920 x 1080 screen with a 960
  // x 1080 reference has logs 1 and 0: weight 0 gives 2, weight 0.5 gives about 1.41, weight 1
  // gives 1.
  return std::exp2(MathUtil::LerpUnclamped(logWidth, logHeight, match));
}

void Canvas::SetScaleFactor(float value) {
  // Zero, negative, infinite and NaN values are ignored and the previous factor stays.
  if (value > 0 && std::isfinite(value)) constantScaleFactor_ = value;
}

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  // The walk goes on to the top, so the outermost enabled canvas wins and disabled ones in between
  // are passed over. Without one above, the canvas is its own root.
  for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
    if (auto* c = t->sceneObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return const_cast<Canvas*>(root);
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

Camera* Canvas::eventCamera() const {
  if (renderMode == RenderMode::Overlay) return nullptr;
  Camera* camera = worldCamera.Get();
  // A disabled camera counts as none; an OnCamera canvas then takes the whole screen and is
  // ordered like an overlay.
  return camera && camera->isActiveAndEnabled() ? camera : nullptr;
}

Rect Canvas::pixelRect() const {
  if (renderMode == RenderMode::OnCamera)
    if (Camera* camera = eventCamera()) return camera->pixelRect();
  const Vector2 screen = ScreenSize();
  return {0, 0, screen.x, screen.y};
}

void Canvas::UpdateLayout() {
  // A canvas in the world keeps the transform it was given.
  if (renderMode == RenderMode::InWorld || !isActiveAndEnabled() || !isRootCanvas()) return;
  UiRect* rect = sceneObject()->uiRect();
  if (!rect) return;
  const Rect pixels = pixelRect();
  float scale = scaleFactor();
  // The size below is divided by the scale, so zero or NaN must not get through.
  if (!(scale > 0)) scale = 1;

  Vector3 position{pixels.center().x, pixels.center().y, 0};
  Quaternion rotation = Quaternion::identity();
  float worldScale = scale;
  if (Camera* camera = renderMode == RenderMode::OnCamera ? eventCamera() : nullptr) {
    // Centred in the camera's view, facing it, one canvas pixel per screen pixel.
    const Transform* eye = camera->transform();
    position = eye->position() + camera->forward() * planeDistance;
    rotation = eye->rotation();
    // At scale 2, orthographicSize 5 and 1000 pixels of height, the canvas is 500 units high and
    // each is worth 2 * 10 / 1000 = 0.02 world units. 500 * 0.02 = 10 fills the view's height
    // exactly.
    worldScale = pixels.height > 0 ? scale * 2 * camera->orthographicSize / pixels.height : scale;
  }

  const Vector2 size = pixels.size() / scale;
  if (!Near(rect->anchorMin(), Vector2::zero())) rect->SetAnchorMin(Vector2::zero());
  if (!Near(rect->anchorMax(), Vector2::zero())) rect->SetAnchorMax(Vector2::zero());
  if (!Near(rect->pivot(), Vector2{0.5f, 0.5f})) rect->SetPivot({0.5f, 0.5f});
  if (!Near(rect->sizeDelta(), size)) rect->SetSizeDelta(size);
  // This compares the canvas scale, not worldScale, so zooming the camera alone notifies nobody.
  // The new value is stored before the calls, so an element that triggers another layout does not
  // start a second round of notices.
  if (scale != textScale_) {
    textScale_ = scale;
    for (Behaviour* b : sceneObject()->GetComponentsInChildren<Behaviour>())
      if (auto* element = dynamic_cast<CanvasElement*>(b)) element->OnCanvasScaleChanged();
  }
  const Vector3 localScale{worldScale, worldScale, worldScale};
  if (!Near(rect->localScale(), localScale)) rect->SetLocalScale(localScale);
  if (!Near(rect->rotation(), rotation)) rect->SetRotation(rotation);
  if (!Near(rect->position(), position)) rect->SetPosition(position);
}

void Canvas::OnEnable() {
  auto& e = Canvases();
  enableOrder_ = e.nextOrder++;
  e.canvases.emplace_back(this);
  UpdateLayout();
}

void Canvas::OnDisable() {
  auto& list = Canvases().canvases;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Canvas>& c) { return !c || c == this; }),
             list.end());
}

std::vector<Canvas*> Canvas::allCanvases() {
  std::vector<Canvas*> out;
  // The registry is appended to on enabling, so the result is in enabling order, not draw order.
  for (const auto& ref : Canvases().canvases)
    if (Canvas* c = ref.Get(); c && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
  std::vector<Canvas*> out;
  RootCanvasesInDrawOrder(out);
  return out;
}

// Refills the caller's vector, so its storage can be reused from one call to the next.
void Canvas::RootCanvasesInDrawOrder(std::vector<Canvas*>& out) {
  out.clear();
  for (const auto& ref : Canvases().canvases)
    if (Canvas* c = ref.Get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  auto key = [](const Canvas* c) {
    const Camera* camera = c->renderMode == RenderMode::Overlay ? nullptr : c->eventCamera();
    const bool overlay = c->renderMode == RenderMode::Overlay || (c->renderMode == RenderMode::OnCamera && !camera);
    // Later entries draw on top. Canvases tied to a camera or the world come first, by camera
    // depth, then sortingOrder; overlays follow them whatever their sortingOrder. enableOrder_ is
    // unique among enabled canvases, so ties cannot occur and the unstable sort still gives one
    // fixed order.
    return std::make_tuple(overlay ? 1 : 0, camera ? camera->depth : 0.f, c->sortingOrder, c->enableOrder_);
  };
  std::sort(out.begin(), out.end(), [&](const Canvas* a, const Canvas* b) { return key(a) < key(b); });
}

void Canvas::UpdateAllLayouts() {
  // By index: a change notice may enable or disable canvases on the way.
  auto& list = Canvases().canvases;
  // The size is read again on each turn and no iterator is held, since enabling a canvas may make
  // the vector reallocate.
  for (size_t i = 0; i < list.size(); ++i)
    if (Canvas* c = list[i].Get()) c->UpdateLayout();
}

}  // namespace engine
