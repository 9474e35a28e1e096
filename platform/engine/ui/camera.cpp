/*
 * Converts between screen pixels, viewport fractions and world points for an orthographic view,
 * and keeps the registry of enabled cameras. The conversions rest on pixelRect, which scales the
 * normalized `rect` by the size of the texture or screen, so a resize takes effect on the next
 * call. OnEnable and OnDisable maintain the registry; allCameras filters and sorts it afresh on
 * each call, and main picks from that result.
 */
#include "engine/ui/camera.h"

#include <algorithm>

#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/render_texture.h"

namespace engine {
namespace {

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Enabled {
  std::vector<Ref<Camera>> cameras;
  // Numbers are not reused: a camera that is disabled and enabled again goes behind others of the
  // same depth.
  uint64_t nextOrder = 1;
};

Enabled& Cameras() {
  static Enabled* enabled = new Enabled();  // cameras may be disabled during static shut-down
  return *enabled;
}

}  // namespace

RenderTexture* Camera::targetTexture() const { return IsNull(target_.get()) ? nullptr : target_.get(); }

void Camera::SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
  // The back link is cleared only if it still names this camera; another camera may have taken
  // over the texture since.
  if (target_ && target_->camera_ == this) target_->camera_.Reset();
  target_ = std::move(texture);
  if (target_) target_->camera_.Reset(this);
}

Vector2 Camera::targetSize() const {
  if (RenderTexture* t = targetTexture()) return {static_cast<float>(t->width()), static_cast<float>(t->height())};
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Camera::pixelRect() const {
  const Vector2 size = targetSize();
  // A rect of {0.5, 0, 0.5, 1} on a 1920 x 1080 target gives {960, 0, 960, 1080}, the right half.
  return {rect.x * size.x, rect.y * size.y, rect.width * size.x, rect.height * size.y};
}

int Camera::pixelWidth() const { return MathUtil::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return MathUtil::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.f;
}

bool Camera::SeesLayer(int layer) const {
  // Shifting by a negative count or by 32 and more is undefined, so such layers are rejected
  // first. The default mask of -1 becomes all ones as unsigned and passes layers 0 to 31.
  if (layer < 0 || layer > 31) return false;
  return (static_cast<unsigned>(cullingMask) >> layer) & 1u;
}

int Camera::LayerOf(const SceneObject& object) { return object.layer; }

Vector3 Camera::forward() const { return transform() ? transform()->rotation() * Vector3{0, 0, 1} : Vector3{0, 0, 1}; }

Vector2 Camera::WorldPerPixel() const {
  const Rect r = pixelRect();
  if (r.width <= 0 || r.height <= 0) return {0, 0};
  // With orthographicSize 5 and 1000 pixels of height, one pixel covers 10 / 1000 = 0.01 world
  // units. Width uses the same factor, so pixels are square and the aspect only changes how much
  // is seen sideways.
  const float unit = 2 * orthographicSize / r.height;
  return {unit, unit};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  const Vector2 unit = WorldPerPixel();
  const Transform* t = transform();
  const Vector3 position = t ? t->position() : Vector3{};
  const Quaternion rotation = t ? t->rotation() : Quaternion::identity();
  // At 0.01 units per pixel, y 750 in a view centred on 500 lies 2.5 units above the camera. z is
  // already a world distance and is not scaled.
  const Vector3 local{(screen.x - r.center().x) * unit.x, (screen.y - r.center().y) * unit.y, screen.z};
  return position + rotation * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Rect r = pixelRect();
  const Vector2 unit = WorldPerPixel();
  const Transform* t = transform();
  const Vector3 position = t ? t->position() : Vector3{};
  const Quaternion rotation = t ? t->rotation() : Quaternion::identity();
  const Vector3 d = world - position;
  // Inverse of ScreenToWorldPoint: projecting the offset onto the camera's axes undoes the
  // rotation. For an empty view the scale is 0 and the point falls on the rectangle's centre
  // instead of dividing by zero.
  const Vector3 right = rotation * Vector3{1, 0, 0};
  const Vector3 up = rotation * Vector3{0, 1, 0};
  const Vector3 ahead = rotation * Vector3{0, 0, 1};
  const float x = unit.x > 0 ? Dot(d, right) / unit.x : 0;
  const float y = unit.y > 0 ? Dot(d, up) / unit.y : 0;
  return {r.center().x + x, r.center().y + y, Dot(d, ahead)};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  return {r.width > 0 ? (screen.x - r.x) / r.width : 0, r.height > 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

void Camera::OnEnable() {
  auto& e = Cameras();
  enableOrder_ = e.nextOrder++;
  e.cameras.emplace_back(this);
}

void Camera::OnDisable() {
  auto& list = Cameras().cameras;
  // References whose camera is gone are swept out along the way.
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Camera>& c) { return !c || c == this; }),
             list.end());
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (const auto& ref : Cameras().cameras)
    if (Camera* c = ref.Get(); c && c->isActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->enableOrder_ < b->enableOrder_;
  });
  return out;
}

// When several cameras carry the tag, the one with the lowest depth wins, then the one enabled
// first.
Camera* Camera::main() {
  for (Camera* c : allCameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

}  // namespace engine
