// One scroll step of a recycling list of 100,000 cells (each an image with
// a label, filled with its row's text): the content moves a few pixels and
// the range check runs, handing objects from cells leaving the view to
// cells coming in. The baseline is a plain loop over every cell doing the
// range test alone, with the content position and the viewport read once
// (the view reads them at each test): what a walk over all cells costs at
// the least.
// Goal: a step at most 0.05 of the baseline, since only cells near the
// view can change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"
#include "shell/install.h"
#include "shell/ui/widgets/circular_scroll_view.h"

namespace {

constexpr int kCells = 100000;
constexpr float kCellHeight = 50;
constexpr float kStep = 7;  // pixels per scroll step, as a slow glide moves a frame

struct ListScene {
  std::unique_ptr<engine::Player> player;
  engine::SceneObject* list = nullptr;
  engine::UiRect* content = nullptr;
  shell::CircularScrollView* view = nullptr;
  float direction = 1;

  ListScene() {
    using namespace engine;
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    RegisterUiComponents();  // cell objects are copies of the template
    shell::RegisterShellComponents();
    auto* canvas = SceneObject::Create("Canvas", true);
    canvas->AddComponent<Canvas>();
    list = SceneObject::Create("List", true);
    list->transform()->SetParent(canvas->transform(), false);
    list->uiRect()->SetSizeDelta({400, 800});
    list->AddComponent<Image>();
    auto* scroll = list->AddComponent<ScrollView>();
    scroll->horizontal = false;
    auto* contentObject = SceneObject::Create("Content", true);
    contentObject->transform()->SetParent(list->transform(), false);
    content = contentObject->uiRect();
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetSizeDelta({0, 800});
    scroll->content = content;
    auto* cell = SceneObject::Create("Cell", true);
    cell->transform()->SetParent(content, false);
    cell->uiRect()->SetAnchorMin({0, 1});
    cell->uiRect()->SetAnchorMax({1, 1});
    cell->uiRect()->SetSizeDelta({0, kCellHeight});
    cell->AddComponent<Image>();
    auto* label = SceneObject::Create("Label", true);
    label->transform()->SetParent(cell->transform(), false);
    label->AddComponent<Text>();
    view = list->AddComponent<shell::CircularScrollView>();
    view->m_Direction = shell::CircularScrollView::e_Direction::Vertical;
    view->Init([](SceneObject* go, int index) {
      go->transform()->GetChild(0)->sceneObject()->GetComponent<Text>()->SetText("Row " + std::to_string(index));
    });
    view->ShowList(kCells);
    content->SetAnchoredPosition({0, kCells * kCellHeight / 2});
    view->UpdateCheck();
    player->StepFrames(3, 1.f / 60);
  }

  // Moves the content a step, turning back near either end.
  void ScrollStep() {
    engine::Vector2 at = content->anchoredPosition();
    if (at.y > kCells * kCellHeight - 2000) direction = -1;
    if (at.y < 1000) direction = 1;
    at.y += kStep * direction;
    content->SetAnchoredPosition(at);
    view->UpdateCheck();
  }
};

ListScene& Scene() {
  static ListScene scene;
  return scene;
}

void BM_RangeTestOverEveryCell(benchmark::State& state) {
  auto& scene = Scene();
  const float cellHeight = scene.view->cellSize().y;
  for (auto _ : state) {
    const float p = scene.content->anchoredPosition().y;
    const float viewHeight = scene.list->uiRect()->rect().height;
    int out = 0;
    for (const auto& cell : scene.view->cellInfos()) out += p + cell.pos.y > cellHeight || p + cell.pos.y < -viewHeight;
    benchmark::DoNotOptimize(out);
  }
  state.counters["cells"] = kCells;
}

void BM_ScrollStep(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.ScrollStep();
  state.counters["cells"] = kCells;
}

BENCHMARK(BM_RangeTestOverEveryCell)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double walk = runs.Seconds("BM_RangeTestOverEveryCell"), step = runs.Seconds("BM_ScrollStep");
    if (walk > 0 && step > 0)
      std::printf("scroll step: %.2f us; / range test over every cell: %.4f (goal: <= 0.05; %d cells)\n", step * 1e6,
                  step / walk, kCells);
    if (walk > 0 && step > 0) benchsupport::Goal("scroll step / range test over every cell", step / walk, 0.05);
  });
}
