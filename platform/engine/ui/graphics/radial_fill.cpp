#include "engine/ui/graphics/radial_fill.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ui/mesh/mesh_builder.h"

namespace engine {
namespace {

constexpr float kTau = 6.28318530718f;
constexpr float kEpsilon = 1e-5f;

// Angles are measured where each quarter of the turn covers a square: the
// unit square stretched by `box` (two squares side by side for Radial180).
struct Sweep {
  Vector2 centre;  // in the box
  Vector2 start;   // unit direction the clockwise sweep starts from
  float turn;      // radians
  Vector2 box{1, 1};
};

Sweep SweepOf(Image::FillMethod method, int origin) {
  using M = Image::FillMethod;
  origin &= 3;
  if (method == M::Radial90) {
    // Corners bottom-left, top-left, top-right, bottom-right; clockwise
    // from the edge that runs up, right, down, left from them.
    const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vector2 starts[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    return {corners[origin], starts[origin], kTau / 4};
  }
  if (method == M::Radial180) {
    // Middles of the bottom, left, top and right edges.
    const Vector2 centres[4] = {{1, 0}, {0, 1}, {1, 1}, {1, 1}};
    const Vector2 starts[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    const Vector2 boxes[4] = {{2, 1}, {1, 2}, {2, 1}, {1, 2}};
    return {centres[origin], starts[origin], kTau / 2, boxes[origin]};
  }
  // From the centre towards the bottom, right, top or left.
  const Vector2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  return {{0.5f, 0.5f}, starts[origin], kTau};
}

Vector2 Rotate(Vector2 v, float angle) {  // counter-clockwise
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Where a ray from `from` (inside or on the box) leaves it.
Vector2 Exit(Vector2 from, Vector2 direction, Vector2 box) {
  float t = 8;
  auto along = [&](float p, float d, float size) {
    if (std::fabs(d) < 1e-7f) return;
    const float candidate = ((d > 0 ? size : 0.f) - p) / d;
    if (candidate > kEpsilon) t = std::min(t, candidate);
  };
  along(from.x, direction.x, box.x);
  along(from.y, direction.y, box.y);
  return {std::clamp(from.x + direction.x * t, 0.f, box.x), std::clamp(from.y + direction.y * t, 0.f, box.y)};
}

// The angle from `start` to `v` in the sweep's sense, 0..2 pi.
float AngleFrom(Vector2 start, Vector2 v, bool clockwise) {
  float a = std::atan2(start.x * v.y - start.y * v.x, start.x * v.x + start.y * v.y);
  if (clockwise) a = -a;
  return a < 0 ? a + kTau : a;
}

}  // namespace

void AddRadialFill(MeshBuilder& builder, const RadialFill& fill) {
  using M = Image::FillMethod;
  if (fill.method != M::Radial90 && fill.method != M::Radial180 && fill.method != M::Radial360) return;
  if (!(fill.amount > 0)) return;
  Sweep sweep = SweepOf(fill.method, fill.origin);
  // Counter-clockwise starts where the clockwise sweep ends.
  if (!fill.clockwise) sweep.start = Rotate(sweep.start, -sweep.turn);
  const float angle = std::min(fill.amount, 1.f) * sweep.turn;
  const float sense = fill.clockwise ? -1.f : 1.f;

  // The swept part of a convex square seen from a point inside it: the
  // centre, the start ray's exit, the corners passed, the end ray's exit.
  std::vector<std::pair<float, Vector2>> boundary;
  const Vector2 box = sweep.box;
  boundary.emplace_back(0.f, Exit(sweep.centre, sweep.start, box));
  for (Vector2 corner : {Vector2{0, 0}, Vector2{0, box.y}, box, Vector2{box.x, 0}}) {
    const Vector2 v{corner.x - sweep.centre.x, corner.y - sweep.centre.y};
    if (std::fabs(v.x) + std::fabs(v.y) < kEpsilon) continue;
    const float a = AngleFrom(sweep.start, v, fill.clockwise);
    if (a > kEpsilon && a < angle - kEpsilon) boundary.emplace_back(a, corner);
  }
  boundary.emplace_back(angle, Exit(sweep.centre, Rotate(sweep.start, sense * angle), box));
  std::stable_sort(boundary.begin(), boundary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  auto vertex = [&](Vector2 p) {
    const Vector2 n{p.x / box.x, p.y / box.y};
    builder.AddVertex({fill.rect.x + n.x * fill.rect.width, fill.rect.y + n.y * fill.rect.height, 0}, fill.color,
                      {fill.uv.x + n.x * fill.uv.width, fill.uv.y + n.y * fill.uv.height});
  };
  const int centre = builder.vertexCount();
  vertex(sweep.centre);
  for (const auto& [a, point] : boundary) vertex(point);
  for (size_t i = 0; i + 1 < boundary.size(); ++i)
    builder.AddTriangle(centre, centre + 1 + static_cast<int>(i), centre + 2 + static_cast<int>(i));
}

}  // namespace engine
