// A pinch-zoom frame of a zoomable view and a glide frame of a paged strip,
// each over a content of 1,000 children (images), against an idle frame of
// the same scene as the baseline. Also counts the heap allocations of both
// frames (goal: none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/input.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"
#include "shell/install.h"
#include "shell/ui/widgets/my_scroll_rect_helper.h"
#include "shell/ui/widgets/scroll_rect_scale.h"

namespace {

// Builds one scene on first use and shares it between the three timed runs and the allocation
// counts made afterwards, so a run starts from whatever state the one before it left. Time moves
// only by explicit steps of 1/60 s on a manual clock, and touches are injected just before the
// step meant to see them. Pinch frames must lie between a press and a lift of both fingers; glide
// frames need no setup, as they choose their next move from the strip's current position.
constexpr int kChildren = 1000;

// The size applies to the content's own rectangle only; the grid of items is the same for both
// callers. The content is parented to the view without being assigned to it, which is left to the
// caller.
engine::UiRect* AddContent(engine::SceneObject* view, engine::Vector2 size) {
  using namespace engine;
  auto* go = SceneObject::Create("Content", true);
  go->transform()->SetParent(view->transform(), false);
  UiRect* content = go->uiRect();
  content->SetSizeDelta(size);
  for (int i = 0; i < kChildren; ++i) {
    auto* child = SceneObject::Create("Item", true);
    child->transform()->SetParent(content, false);
    UiRect* r = child->uiRect();
    r->SetSizeDelta({40, 40});
    // The integer remainder and quotient give 40 columns by 25 rows at a pitch of 50: item 41 is
    // in column 1, row 1, at (-950, -550), and item 999 ends the grid at (950, 600).
    r->SetAnchoredPosition({static_cast<float>(i % 40) * 50 - 1000, static_cast<float>(i / 40) * 50 - 600});
    child->AddComponent<Image>()->hitTarget = false;
  }
  return content;
}

// Only the player is owned here. The raw pointers refer to components of scene objects built in
// the constructor.
struct GestureScene {
  std::unique_ptr<engine::Player> player;
  shell::ScrollRectScale* zoom = nullptr;
  shell::MyScrollRectHelper* pages = nullptr;
  engine::ScrollView* strip = nullptr;
  // Shared by both gestures: a phase within 40 frames for the pinch, a count of page turns for the
  // glide. Neither can rely on finding it at zero.
  int frame = 0;

  GestureScene() {
    using namespace engine;
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    RegisterUiComponents();
    shell::RegisterShellComponents();
    Log::SetMinimumLevel(LogLevel::Warning);  // the zoom's lines, one per finger and frame
    auto* canvas = SceneObject::Create("Canvas", true);
    canvas->AddComponent<Canvas>();

    auto* picture = SceneObject::Create("Picture", true);
    picture->transform()->SetParent(canvas->transform(), false);
    picture->uiRect()->SetSizeDelta({600, 600});
    picture->uiRect()->SetAnchoredPosition({-400, 0});
    picture->AddComponent<Image>();
    zoom = picture->AddComponent<shell::ScrollRectScale>();
    zoom->inertia = false;
    zoom->minScale = 0.1f;
    zoom->maxScale = 10;
    zoom->content = AddContent(picture, {2000, 1200});

    auto* gallery = SceneObject::Create("Gallery", true);
    gallery->transform()->SetParent(canvas->transform(), false);
    gallery->uiRect()->SetSizeDelta({600, 300});
    gallery->uiRect()->SetAnchoredPosition({400, 0});
    gallery->AddComponent<Image>();
    strip = gallery->AddComponent<ScrollView>();
    strip->vertical = false;
    strip->inertia = false;
    // One view width of 600 per child, so the list is 600,000 wide.
    UiRect* list = AddContent(gallery, {600.f * kChildren, 300});
    pages = gallery->AddComponent<shell::MyScrollRectHelper>();
    pages->listItem = list->sceneObject();
    pages->LoopRectInit();
    // Three frames pass here, so that first-frame work is done before a benchmark measures
    // anything.
    player->StepFrames(3, 1.f / 60);
  }

  // Two fingers on the picture, spreading and closing in turn.
  void PressTwoFingers() {
    // The fingers start 100 apart around x = 510, which is the spread PinchFrame computes for its
    // step 0.
    engine::Input::InjectTouchBegan(0, {460, 540});
    engine::Input::InjectTouchBegan(1, {560, 540});
    player->Step(1.f / 60);
  }
  void PinchFrame() {
    const int step = frame++ % 40;  // 20 frames apart, 20 back together
    // A triangle wave: step 0 gives 100, step 10 gives 140, step 20 peaks at 180, step 30 is back
    // at 140 and step 39 gives 104. The wrap to step 0 is thus another change of 4, with no jump
    // between cycles.
    const float spread = 100 + 4.f * static_cast<float>(step < 20 ? step : 40 - step);
    // Both fingers move by the same amount in opposite directions, so their midpoint stays at 510
    // and the gesture does not drag sideways.
    engine::Input::InjectTouchMoved(0, {510 - spread / 2, 540});
    engine::Input::InjectTouchMoved(1, {510 + spread / 2, 540});
    player->Step(1.f / 60);
  }
  void LiftFingers() {
    engine::Input::InjectTouchEnded(0, {460, 540});
    engine::Input::InjectTouchEnded(1, {560, 540});
    // The step lets the scene process both lifts before a later run begins.
    player->Step(1.f / 60);
  }
  // Keeps the strip gliding: a page further whenever it nears its page.
  void GlideFrame() {
    const float at = strip->horizontalNormalizedPosition();
    if (std::abs(at - pages->targetPos()) < 1e-4f) {
      // The parity of the counter alternates right and left, so the strip swings back and forth
      // however long the run is, instead of running out of pages.
      if (frame++ % 2 == 0) pages->BtnRightGo();
      else pages->BtnLeftGo();
    }
    player->Step(1.f / 60);
  }
};

GestureScene& Scene() {
  static GestureScene scene;
  return scene;
}

void BM_IdleFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.player->Step(1.f / 60);
  state.counters["children"] = kChildren;
}

void BM_PinchZoomFrame(benchmark::State& state) {
  auto& scene = Scene();
  // The library may call this function several times while it looks for an iteration count.
  // Pressing and lifting inside each call, but outside the timed loop, keeps the touches paired.
  scene.PressTwoFingers();
  for (auto _ : state) scene.PinchFrame();
  scene.LiftFingers();
  state.counters["children"] = kChildren;
}

void BM_PagedGlideFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.GlideFrame();
  state.counters["children"] = kChildren;
}

BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PinchZoomFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PagedGlideFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Allocations per frame, counted outside the timed runs after a warm-up.
template <class Frame>
double AllocationsPerFrame(Frame frame) {
  // Fifty calls cover more than one full pinch cycle of 40 frames, so each spread has occurred
  // once before counting starts.
  for (int i = 0; i < 50; ++i) frame();  // settled first
  return benchsupport::AllocationsPerCall(frame, 1000);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double idle = runs.Seconds("BM_IdleFrame");
    for (const char* name : {"BM_PinchZoomFrame", "BM_PagedGlideFrame"}) {
      const double t = runs.Seconds(name);
      // A time that is not positive skips the line, which also keeps the division by idle valid.
      if (idle > 0 && t > 0)
        std::printf("%s: %.1f us; / idle frame time ratio: %.3f (%d children)\n", name, t * 1e6, t / idle, kChildren);
    }
    auto& scene = Scene();
    // The benchmark lifted its fingers at its end, so they are pressed again for the count. They
    // are lifted before the glide is counted, so its frames carry no touch.
    scene.PressTwoFingers();
    const double pinch = AllocationsPerFrame([&] { scene.PinchFrame(); });
    scene.LiftFingers();
    const double glide = AllocationsPerFrame([&] { scene.GlideFrame(); });
    std::printf("heap allocations per pinch-zoom frame: %.3f (goal: 0)\n", pinch);
    std::printf("heap allocations per paged glide frame: %.3f (goal: 0)\n", glide);
    benchsupport::Goal("heap allocations per pinch-zoom frame", pinch, 0);
    benchsupport::Goal("heap allocations per paged glide frame", glide, 0);
  });
}
