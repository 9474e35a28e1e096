// One pointer position hit-tested over 10,000 graphics in 20 overlay
// canvases (every hit, top-most first, as the event system asks for it)
// against a plain loop of rectangle-contains tests over the same screen
// rectangles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/device/screen.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/raycaster.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"

namespace {

// Fills the canvases with images at pseudo-random places and records each rectangle a second time
// in a plain vector, so both benchmarks test one point against the same geometry. The scene is
// built on first use and not changed afterwards. Each benchmark reports its hit count, so the two
// results can be compared as well as their times.
constexpr int kCanvases = 20;
constexpr int kGraphicsPerCanvas = 500;
// The centre of the 1920 by 1080 screen set up in the scene.
constexpr engine::Vector2 kPoint{960, 540};

struct HitScene {
  std::unique_ptr<engine::Player> player;
  std::vector<engine::Rect> rects;  // the same rectangles in screen pixels

  HitScene() {
    player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    engine::Screen::SetResolution(1920, 1080);
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed, so the layout repeats from run to run.
    // Unsigned overflow wraps by definition, and the shift drops the low bits, the least random
    // ones. The result is a whole number from 0 to range - 1; the first call, next(1800), gives
    // 1038.
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int c = 0; c < kCanvases; ++c) {
      auto* root = engine::SceneObject::Create("Canvas", true);
      auto* canvas = root->AddComponent<engine::Canvas>();
      // A distinct order per canvas leaves no ties between canvases when hits are sorted.
      canvas->sortingOrder = c;
      canvas->UpdateLayout();
      for (int g = 0; g < kGraphicsPerCanvas; ++g) {
        auto* go = engine::SceneObject::Create("Box", true);
        go->transform()->SetParent(root->transform(), false);
        go->AddComponent<engine::Image>();
        // Braces evaluate from left to right, so the draws are x, y, width and height in that
        // order. Sizes run from 20 to 319.
        const engine::Rect r{next(1800), next(1000), 20 + next(300), 20 + next(300)};
        engine::UiRect* rect = go->uiRect();
        // With both anchors and the pivot at the same corner, size and position take r's numbers
        // unchanged.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta(r.size());
        rect->SetAnchoredPosition(r.position());
        rects.push_back(r);
      }
    }
    player->StepFrames(2, 1.f / 60);
  }
};

HitScene& Scene() {
  static HitScene scene;
  return scene;
}

void BM_PlainRectContainsLoop(benchmark::State& state) {
  auto& scene = Scene();
  std::vector<const engine::Rect*> hits;
  // Room for the case that every rectangle is hit, so the timed loop never reallocates.
  hits.reserve(scene.rects.size());
  for (auto _ : state) {
    hits.clear();
    for (const auto& r : scene.rects)
      if (r.Contains(kPoint)) hits.push_back(&r);
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_RaycastAll(benchmark::State& state) {
  // Called only to make sure the canvases exist, since the raycast is static and takes no scene.
  Scene();
  // Kept outside the loop so that its storage can be reused between iterations.
  std::vector<engine::RaycastHit> hits;
  for (auto _ : state) {
    engine::Raycaster::RaycastAll(kPoint, hits);
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits"] = static_cast<double>(hits.size());
}

BENCHMARK(BM_PlainRectContainsLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainRectContainsLoop"), mine = runs.Seconds("BM_RaycastAll");
    if (base > 0 && mine > 0)
      std::printf("hit test / plain rect-contains loop time ratio: %.2f (%d graphics in %d canvases)\n", mine / base,
                  kCanvases * kGraphicsPerCanvas, kCanvases);
  });
}
