// An idle frame of the Player over a UI tree of 2,000 objects (rectangles,
// images, texts; nothing changes) against a plain loop calling the same
// components' update methods (FixedUpdate, Update, LateUpdate). Also counts the heap allocations of an idle
// frame (goal: none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"


namespace {

constexpr int kGroups = 400;  // each: a panel with an image, and 2 images and 2 texts below it

// A Player on the manual clock with the tree built and settled, and a pump
// like the network ones (its capture does not fit a std::function inline).
struct IdleScene {
  std::unique_ptr<engine::Player> player;
  std::vector<engine::Behaviour*> behaviours;
  int objects = 0;

  IdleScene() {
    player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    auto token = std::make_shared<int>(0);
    player->AddPump(engine::FramePhase::Transfers, [token, a = 1LL, b = 2LL] { *token += static_cast<int>(a + b); });
    auto* canvas = engine::SceneObject::Create("Canvas", true);
    canvas->uiRect()->SetSizeDelta({1920, 1080});
    ++objects;
    for (int g = 0; g < kGroups; ++g) {
      auto* panel = engine::SceneObject::Create("Panel", true);
      panel->transform()->SetParent(canvas->transform(), false);
      panel->uiRect()->SetAnchorMin({0, 0});
      panel->uiRect()->SetAnchorMax({1, 1});
      behaviours.push_back(panel->AddComponent<engine::Image>());
      ++objects;
      for (int i = 0; i < 4; ++i) {
        auto* item = engine::SceneObject::Create(i < 2 ? "Icon" : "Label", true);
        item->transform()->SetParent(panel->transform(), false);
        item->uiRect()->SetAnchoredPosition({10.f * i, -20.f * i});
        if (i < 2) {
          behaviours.push_back(item->AddComponent<engine::Image>());
        } else {
          auto* text = item->AddComponent<engine::Text>();
          text->SetText("label");
          behaviours.push_back(text);
        }
        ++objects;
      }
    }
    player->StepFrames(3, 1.f / 60);  // Start and the first canvas update are behind us
  }
};

IdleScene& Scene() {
  static IdleScene scene;
  return scene;
}

void BM_PlainUpdateLoop(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) {
    for (engine::Behaviour* b : scene.behaviours) b->FixedUpdate();
    for (engine::Behaviour* b : scene.behaviours) b->Update();
    for (engine::Behaviour* b : scene.behaviours) b->LateUpdate();
    benchmark::ClobberMemory();
  }
  state.counters["objects"] = scene.objects;
}

void BM_PlayerIdleFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.player->Step(1.f / 60);
  state.counters["objects"] = scene.objects;
}

BENCHMARK(BM_PlainUpdateLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PlayerIdleFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Allocations of idle frames, counted outside the timed runs.
double AllocationsPerIdleFrame() {
  auto& scene = Scene();
  return benchsupport::AllocationsPerCall([&] { scene.player->Step(1.f / 60); }, 1000);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainUpdateLoop"), mine = runs.Seconds("BM_PlayerIdleFrame");
    if (base > 0 && mine > 0)
      std::printf("idle frame / plain update loop time ratio: %.3f (%d objects)\n", mine / base, Scene().objects);
    const double allocations = AllocationsPerIdleFrame();
    std::printf("heap allocations per idle frame: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per idle frame", allocations, 0);
  });
}
