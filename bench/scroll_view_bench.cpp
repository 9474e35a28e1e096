// An inertial scroll of a content of 1,000 rows (each an image with a
// label) frame by frame, against an idle frame of the same scene as the
// baseline. Also counts the heap allocations of a scrolling frame (goal:
// none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"

namespace {

constexpr int kRows = 1000;
constexpr float kRowHeight = 50;
constexpr float kFling = 4000;  // units per second

struct ScrollScene {
  std::unique_ptr<engine::Player> player;
  engine::ScrollView* view = nullptr;

  ScrollScene() {
    player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    auto* canvas = engine::SceneObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    auto* list = engine::SceneObject::Create("List", true);
    list->transform()->SetParent(canvas->transform(), false);
    list->uiRect()->SetSizeDelta({400, 800});
    list->AddComponent<engine::Image>();
    view = list->AddComponent<engine::ScrollView>();
    view->horizontal = false;
    auto* content = engine::SceneObject::Create("Content", true);
    content->transform()->SetParent(list->transform(), false);
    engine::UiRect* c = content->uiRect();
    c->SetAnchorMin({0, 1});
    c->SetAnchorMax({1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, kRows * kRowHeight});
    view->content = c;
    for (int i = 0; i < kRows; ++i) {
      auto* row = engine::SceneObject::Create("Row", true);
      row->transform()->SetParent(c, false);
      engine::UiRect* r = row->uiRect();
      r->SetAnchorMin({0, 1});
      r->SetAnchorMax({1, 1});
      r->SetPivot({0.5f, 1});
      r->SetSizeDelta({0, kRowHeight});
      r->SetAnchoredPosition({0, -kRowHeight * static_cast<float>(i)});
      row->AddComponent<engine::Image>();
      auto* label = engine::SceneObject::Create("Label", true);
      label->transform()->SetParent(r, false);
      label->AddComponent<engine::Text>()->SetText("row");
    }
    player->StepFrames(3, 1.f / 60);
  }

  // Keeps the list gliding: a new fling, away from the end it nears (1 is
  // the top; the content moving up shows the rows further down).
  void KeepGliding() {
    const float at = view->verticalNormalizedPosition();
    const float v = view->velocity().y;
    if (at > 0.9f && v <= 0) view->SetVelocity({0, kFling});
    if (at < 0.1f && v >= 0) view->SetVelocity({0, -kFling});
    if (v == 0) view->SetVelocity({0, at > 0.5f ? kFling : -kFling});
  }
};

ScrollScene& Scene() {
  static ScrollScene scene;
  return scene;
}

void BM_IdleFrame(benchmark::State& state) {
  auto& scene = Scene();
  scene.view->StopMovement();
  scene.player->Step(1.f / 60);
  for (auto _ : state) scene.player->Step(1.f / 60);
  state.counters["rows"] = kRows;
}

void BM_InertialScrollFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) {
    scene.KeepGliding();
    scene.player->Step(1.f / 60);
  }
  state.counters["rows"] = kRows;
}

BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_InertialScrollFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Allocations of gliding frames, counted outside the timed runs.
double AllocationsPerScrollFrame() {
  auto& scene = Scene();
  auto frame = [&] {
    scene.KeepGliding();
    scene.player->Step(1.f / 60);
  };
  frame();  // the first glide frame sets up what the others reuse
  return benchsupport::AllocationsPerCall(frame, 1000);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double idle = runs.Seconds("BM_IdleFrame"), scroll = runs.Seconds("BM_InertialScrollFrame");
    if (idle > 0 && scroll > 0)
      std::printf("inertial scroll frame: %.1f us; / idle frame time ratio: %.3f (%d rows)\n", scroll * 1e6,
                  scroll / idle, kRows);
    const double allocations = AllocationsPerScrollFrame();
    std::printf("heap allocations per inertial scroll frame: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per inertial scroll frame", allocations, 0);
  });
}
