#include "engine/ui/snapshot/snapshot.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/atomic_file.h"
#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui/graphics/drawing_features.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/render_texture.h"
#include "engine/ui/snapshot/draw_surface.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

// Rectangles that do not meet give a size of 0, not a negative one: 0..10 and 20..30 give x 20 and
// width 0. DrawGraphic skips such a clip.
Rect Intersect(Rect a, Rect b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The world box around what a canvas draws (empty: nothing).
struct WorldBounds {
  Vector3 lo, hi;
  bool empty = true;
  void Grow(Vector3 p) {
    lo = empty ? p : Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = empty ? p : Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    empty = false;
  }
};

// What the pictures of one snapshot share: the render textures drawn so
// far, and the bounds of the world canvases, measured once for every camera.
struct SnapshotShared {
  // Drawing changes neither.
  std::vector<Canvas*> canvases = Canvas::RootCanvasesInDrawOrder();
  const Camera* main = Camera::main();
  std::map<const RenderTexture*, const DrawSurface*> drawn;
  std::map<const Canvas*, WorldBounds> bounds;
};

// One picture being drawn: the screen, or a render texture's target.
class Painter {
 public:
  // `camera` null: the screen, with overlays; else what `camera` sees.
  Painter(DrawSurface& target, const Camera* camera, Vector2 scale, SnapshotShared* shared)
      : raster_(target), target_(target), camera_(camera), scale_(scale), shared_(shared) {}

  void DrawCanvases() {
    for (Canvas* canvas : shared_->canvases) {
      const Camera* eye = CameraOf(*canvas);
      if (!camera_) {
        // The screen: overlays, and cameras that draw to the screen.
        if (canvas->renderMode == Canvas::RenderMode::Overlay || !eye) {
          if (canvas->renderMode == Canvas::RenderMode::InWorld) continue;  // a world canvas nobody sees
          eye_ = nullptr;
        } else if (eye->targetTexture()) {
          continue;
        } else {
          eye_ = eye;
        }
      } else if (eye == camera_ || canvas->renderMode == Canvas::RenderMode::InWorld) {
        // A render texture: its camera's canvases, and every world canvas it
        // sees (an animated object off-screen, say), whoever its event camera is.
        eye_ = camera_;
      } else {
        continue;
      }
      if (eye_ && !eye_->Sees(*canvas->sceneObject())) continue;
      view_ = eye_ ? Scaled(eye_->pixelRect())
                   : Rect{0, 0, static_cast<float>(target_.width()), static_cast<float>(target_.height())};
      // Many cameras, each seeing one of many world canvases: the others are
      // passed over by their bounds.
      if (camera_ && canvas->renderMode == Canvas::RenderMode::InWorld && OutOfView(BoundsOf(*canvas))) continue;
      DrawTree(*canvas->sceneObject(), 1);
    }
  }

 private:
  // The camera a canvas is seen through: its own, or for a world canvas
  // without one the main camera.
  const Camera* CameraOf(const Canvas& canvas) const {
    if (canvas.renderMode == Canvas::RenderMode::Overlay) return nullptr;
    if (const Camera* c = canvas.eventCamera()) return c;
    if (canvas.renderMode == Canvas::RenderMode::InWorld) {
      const Camera* main = shared_->main;
      return main && main->isActiveAndEnabled() ? main : nullptr;
    }
    return nullptr;
  }

  const WorldBounds& BoundsOf(const Canvas& canvas) {
    auto [it, added] = shared_->bounds.try_emplace(&canvas);
    if (added) Measure(*canvas.sceneObject(), it->second);
    return it->second;
  }
  static void Measure(const SceneObject& object, WorldBounds& bounds) {
    if (!object.activeInHierarchy()) return;
    if (auto* graphic = object.GetComponent<Graphic>(); graphic && graphic->isActiveAndEnabled()) {
      const Matrix4x4 toWorld = graphic->transform()->localToWorldMatrix();
      for (const MeshVertex& v : graphic->mesh().vertices) bounds.Grow(toWorld.MultiplyPoint(v.position));
    }
    const Transform* t = object.transform();
    for (int i = 0; t && i < t->childCount(); ++i)
      if (const Transform* child = t->GetChild(i)) Measure(*child->sceneObject(), bounds);
  }
  // True when no corner of the box comes near the view.
  bool OutOfView(const WorldBounds& b) const {
    if (b.empty) return true;
    Vector2 lo{0, 0}, hi{0, 0};
    for (int k = 0; k < 8; ++k) {
      const Vector3 corner{k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z};
      const Vector2 p = ToScreen(corner);
      lo = k == 0 ? p : Vector2{std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = k == 0 ? p : Vector2{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return hi.x < view_.xMin() || lo.x > view_.xMax() || hi.y < view_.yMin() || lo.y > view_.yMax();
  }

  Rect Scaled(Rect r) const { return {r.x * scale_.x, r.y * scale_.y, r.width * scale_.x, r.height * scale_.y}; }

  Vector2 ToScreen(Vector3 world) const {
    // Without a camera, world units are screen pixels, so only the picture's scale applies: at
    // 0.5, x = 400 lands on 200.
    if (!eye_) return {world.x * scale_.x, world.y * scale_.y};
    const Vector3 s = eye_->WorldToScreenPoint(world);
    return {s.x * scale_.x, s.y * scale_.y};
  }

  // Drawing calls nothing that could change the tree, so the children are
  // read in place, by index.
  // `alpha`: what the canvas groups above let through.
  void DrawTree(const SceneObject& object, float alpha) {
    if (!object.activeInHierarchy()) return;
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->isActiveAndEnabled())
      alpha = group->overridesParents ? group->alpha : alpha * group->alpha;
    if (alpha <= 0) return;
    if (auto* graphic = object.GetComponent<Graphic>(); graphic && graphic->isActiveAndEnabled())
      if (IsDrawnGraphic(object)) DrawGraphic(*graphic, alpha);
    const Transform* t = object.transform();
    for (int i = 0; t && i < t->childCount(); ++i)
      if (const Transform* child = t->GetChild(i)) DrawTree(*child->sceneObject(), alpha);
  }

  // Narrows the view by each clipping rectangle in turn. The Rasterizer's clip is axis-aligned, so
  // a turned rectangle counts with the bounding box of its four projected corners.
  Rect ClipOf(const SceneObject& object) const {
    Rect clip = view_;
    for (const UiRect* rect : ClippingRectsOf(object)) {
      Vector3 corners[4];
      rect->GetWorldCorners(corners);
      Vector2 lo = ToScreen(corners[0]), hi = lo;
      for (const Vector3& corner : corners) {
        const Vector2 p = ToScreen(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
      }
      clip = Intersect(clip, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    }
    return clip;
  }

  // The pixels a texture shows: its own, or what its camera draws into a
  // render texture (made once per picture).
  DrawSource PixelsOf(TextureBase* texture) {
    if (!texture || IsNull(texture)) return {};
    if (auto* pixels = dynamic_cast<const Texture*>(texture)) return {pixels, nullptr};
    auto* target = dynamic_cast<const RenderTexture*>(texture);
    if (!target || !shared_) return {};
    auto& drawn = shared_->drawn;
    if (auto it = drawn.find(target); it != drawn.end()) return {nullptr, it->second};
    std::unique_ptr<DrawSurface> picture = target_.MakeSurface(target->width(), target->height());
    if (!picture) return {};
    DrawSurface& surface = *picture;
    drawn[target] = &surface;  // a texture seen inside itself reads as it was so far
    keep_.push_back(std::move(picture));
    if (const Camera* camera = target->camera(); camera && camera->isActiveAndEnabled()) {
      Painter inner(surface, camera, {1, 1}, shared_);
      inner.DrawCanvases();
    }
    if (target->format == RenderTexture::Format::RGB24) surface.MakeOpaque();
    return {nullptr, &surface};
  }

  void DrawGraphic(const Graphic& graphic, float alpha) {
    const Mesh& mesh = graphic.mesh();
    if (mesh.empty()) return;
    // Where the mesh lands; a graphic wholly outside the view (another
    // camera's boss, far off) costs no more than that.
    const Matrix4x4 toWorld = graphic.transform()->localToWorldMatrix();
    screen_.resize(mesh.vertices.size());
    Vector2 lo{0, 0}, hi{0, 0};
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
      const MeshVertex& v = mesh.vertices[i];
      screen_[i] = {ToScreen(toWorld.MultiplyPoint(v.position)), v.color, v.uv0};
      const Vector2 p = screen_[i].position;
      lo = i == 0 ? p : Vector2{std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = i == 0 ? p : Vector2{std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    if (hi.x < view_.xMin() || lo.x > view_.xMax() || hi.y < view_.yMin() || lo.y > view_.yMax()) return;
    const Rect clip = ClipOf(*graphic.sceneObject());
    if (clip.width <= 0 || clip.height <= 0) return;
    raster_.SetClip(clip);
    const std::shared_ptr<Material> material = graphic.materialForRendering();
    TextureBase* texture = graphic.mainTexture();
    if (!texture && material) texture = material->mainTexture();
    const DrawSource pixels = PixelsOf(texture);
    Color tint = material ? material->color() : Color::white();
    tint.a *= alpha;
    const DrawingFeatures& features = DrawingFeatureRegistry::Of(material.get());
    raster_.SetGrey(features.grey);

    const DrawSource uv1Atlas =
        material && !features.uv1Atlas.empty() ? PixelsOf(material->GetTexture(features.uv1Atlas)) : DrawSource{};
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
      if (a >= screen_.size() || b >= screen_.size() || c >= screen_.size()) continue;
      if (!uv1Atlas.empty() && DrawFromUv1Atlas(mesh, {a, b, c}, uv1Atlas, tint)) continue;
      raster_.DrawTriangle(screen_[a], screen_[b], screen_[c], pixels, tint);
    }
  }

  // A triangle with a non-zero uv1 at any corner (an emoji of an emoji
  // text) samples the material's second atlas there, in the atlas's own
  // colours faded by the vertex alpha. False for any other triangle.
  bool DrawFromUv1Atlas(const Mesh& mesh, std::array<uint32_t, 3> corners, const DrawSource& atlas, Color tint) {
    bool uv1 = false;
    for (uint32_t k : corners) uv1 = uv1 || mesh.vertices[k].uv1.x != 0 || mesh.vertices[k].uv1.y != 0;
    if (!uv1) return false;
    ScreenVertex v[3];
    for (size_t k = 0; k < 3; ++k) {
      const MeshVertex& m = mesh.vertices[corners[k]];
      v[k] = {screen_[corners[k]].position, Rgba8{255, 255, 255, m.color.a}, m.uv1};
    }
    raster_.DrawTriangle(v[0], v[1], v[2], atlas, tint);
    return true;
  }

  DrawSurface& raster_;
  DrawSurface& target_;
  const Camera* camera_;
  const Camera* eye_ = nullptr;
  Vector2 scale_;
  Rect view_;
  SnapshotShared* shared_;
  std::vector<std::unique_ptr<DrawSurface>> keep_;
  // Scratch space for the current graphic's projected vertices, refilled by each DrawGraphic.
  std::vector<ScreenVertex> screen_;
};

}  // namespace

namespace Snapshot {

std::shared_ptr<Texture> Render() { return Render(Screen::width(), Screen::height()); }

std::shared_ptr<Texture> Render(int width, int height) {
  if (width <= 0 || height <= 0 || width > Texture::kMaxSize || height > Texture::kMaxSize) return nullptr;
  auto picture = std::make_shared<Texture>(width, height, "Snapshot");
  RasterSurface surface(*picture);
  Draw(surface);
  return picture;
}

void Draw(DrawSurface& screen) {
  if (auto* registry = CanvasRebuildQueue::Current(); registry && !registry->isRunning()) registry->RunUntilClean();
  const float screenW = static_cast<float>(Screen::width()), screenH = static_cast<float>(Screen::height());
  const Vector2 scale{screenW > 0 ? static_cast<float>(screen.width()) / screenW : 1.f,
                      screenH > 0 ? static_cast<float>(screen.height()) / screenH : 1.f};
  SnapshotShared shared;
  screen.Clear({0, 0, 0, 255});
  Painter painter(screen, nullptr, scale, &shared);
  painter.DrawCanvases();
}

namespace {

std::optional<std::string> RenderPng(std::string* why) {
  const auto picture = Render();
  if (!picture) {
    *why = "the screen has no size";
    return std::nullopt;
  }
  std::string png = picture->EncodeToPNG();
  if (png.empty()) {
    *why = "PNG encoding failed";
    return std::nullopt;
  }
  return png;
}

}  // namespace

bool WritePng(const std::string& path, std::string* error) {
  std::string why;
  if (auto png = RenderPng(&why)) {
    FileWriteError failure;
    if (WriteFileAtomically(path, *png, &failure)) return true;
    why = failure.reason;
  }
  if (error) *error = "cannot write the snapshot " + path + ": " + why;
  return false;
}

bool WritePngInside(const std::string& folder, const std::string& relative, std::string* error) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty()) root = ".";
  const std::string path = root + "/" + relative;
  std::string why;
  if (auto png = RenderPng(&why)) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    FileWriteOptions inside;
    inside.root = root;  // no link or non-folder on the way below the folder
    FileWriteError failure;
    if (ec) why = ec.message();
    else if (WriteFileAtomically(path, *png, &failure, inside)) return true;
    else why = failure.reason;
  }
  if (error) *error = "cannot write the snapshot " + path + ": " + why;
  return false;
}

}  // namespace Snapshot
}  // namespace engine
