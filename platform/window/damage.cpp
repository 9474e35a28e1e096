/*
 * Finds which pixels differ between two frames without drawing either. The drawing calls go to a
 * DrawingRecorder, which digests each triangle by itself, folds that into the surface's running
 * digest and, when it was given a list, appends the digest with the pixels it can touch. Surfaces
 * made for render textures have no list; a triangle that samples one mixes in its running digest
 * instead. Damage compares two such lists index by index.
 */
#include "window/damage.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"

namespace window {
namespace {

constexpr uint64_t kFnvStart = 1469598103934665603ull;

// FNV-1a, 64 bits.
void Mix(uint64_t& h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
}
template <class T>
void MixValue(uint64_t& h, const T& value) {
  Mix(h, &value, sizeof value);
}

// The pixel columns whose centres lie in [lo, hi), clamped to [0, size].
void Centres(float lo, float hi, int size, int* first, int* end) {
  // Pixel i has its centre at i + 0.5, so the first at or past an edge is ceil(edge - 0.5): [1.5,
  // 3.5) gives 1 and 3, which is columns 1 and 2.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    *first = 0, *end = size;  // not a number: assume the worst
    return;
  }
  *first = std::clamp(static_cast<int>(std::ceil(lo - 0.5f)), 0, size);
  *end = std::clamp(static_cast<int>(std::ceil(hi - 0.5f)), 0, size);
}

}  // namespace

void PixelBox::Add(const PixelBox& other) {
  // An empty box still has coordinates; joining a default one would stretch the result to pixel
  // (0, 0).
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0), y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1), y1 = std::max(y1, other.y1);
}

DrawingRecorder::DrawingRecorder(int width, int height, std::vector<DrawnPiece>* pieces)
    : width_(width), height_(height), pieces_(pieces), digest_(kFnvStart) {
  SetClip({0, 0, static_cast<float>(width), static_cast<float>(height)});
}

void DrawingRecorder::Clear(engine::Rgba8 color) {
  MixValue(digest_, 'C');
  MixValue(digest_, color);
  if (pieces_) pieces_->push_back({digest_, {0, 0, width_, height_}});
}

void DrawingRecorder::SetClip(engine::Rect clip) {
  clip_ = clip;
  Centres(clip.xMin(), clip.xMax(), width_, &clipBox_.x0, &clipBox_.x1);
  Centres(clip.yMin(), clip.yMax(), height_, &clipBox_.y0, &clipBox_.y1);
}

void DrawingRecorder::DrawTriangle(const engine::ScreenVertex& a, const engine::ScreenVertex& b,
                                   const engine::ScreenVertex& c, const engine::DrawSource& source,
                                   engine::Color tint) {
  // The triangle starts a digest of its own instead of continuing digest_, so a change in one
  // triangle does not mark the triangles after it as changed.
  uint64_t h = kFnvStart;
  float lo[2] = {a.position.x, a.position.y}, hi[2] = {a.position.x, a.position.y};
  for (const engine::ScreenVertex* v : {&a, &b, &c}) {
    MixValue(h, v->position);
    MixValue(h, v->color);
    MixValue(h, v->uv);
    lo[0] = std::min(lo[0], v->position.x), lo[1] = std::min(lo[1], v->position.y);
    hi[0] = std::max(hi[0], v->position.x), hi[1] = std::max(hi[1], v->position.y);
  }
  MixValue(h, tint);
  MixValue(h, clip_);
  MixValue(h, grey_);
  const void* pixels = source.pixels;
  MixValue(h, pixels);
  if (source.pixels) {
    MixValue(h, source.pixels->revision());
    MixValue(h, source.pixels->width());
    MixValue(h, source.pixels->height());
  }
  // What a render texture shows is what was drawn into it.
  if (source.drawn) MixValue(h, static_cast<const DrawingRecorder*>(source.drawn)->digest());
  MixValue(digest_, h);
  if (!pieces_) return;
  PixelBox box;
  // The centres a triangle can cover: those inside its bounds (one pixel
  // more on each side, for rounding), within the clip.
  Centres(lo[0] - 1, hi[0] + 1, width_, &box.x0, &box.x1);
  Centres(lo[1] - 1, hi[1] + 1, height_, &box.y0, &box.y1);
  box = {std::max(box.x0, clipBox_.x0), std::max(box.y0, clipBox_.y0), std::min(box.x1, clipBox_.x1),
         std::min(box.y1, clipBox_.y1)};
  // Clipping can leave the ends crossed; such a box becomes the default one. The piece is pushed
  // all the same, which keeps the indexes Damage compares aligned.
  if (box.empty()) box = {};
  pieces_->push_back({h, box});
}

std::unique_ptr<engine::DrawSurface> DrawingRecorder::MakeSurface(int width, int height) {
  return std::make_unique<DrawingRecorder>(width, height, nullptr);
}

void DrawingRecorder::MakeOpaque() { MixValue(digest_, 'O'); }

PixelBox Damage(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now, int width, int height) {
  if (before.size() != now.size()) return {0, 0, width, height};
  PixelBox damage;
  for (size_t i = 0; i < now.size(); ++i)
    if (before[i].digest != now[i].digest) {
      // Both places count: the old one must lose the piece and the new one must show it.
      damage.Add(before[i].box);
      damage.Add(now[i].box);
    }
  return damage;
}

}  // namespace window
