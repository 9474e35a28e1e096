// Frames of the Player with 10,000 running float tweens (each easing a
// number of its own), against a plain loop that computes the same eased
// lerps over the same numbers. Also counts the heap allocations of a
// running frame (goal: none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_frame_services.h"


namespace {

using namespace engine;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.f / 60;
constexpr float kDuration = 2;
constexpr Ease kEases[] = {Ease::OutQuad, Ease::InOutQuart, Ease::InOutSine, Ease::OutBack};

struct Running {
  std::unique_ptr<Player> player;
  std::vector<float> tweened = std::vector<float>(kTweens);
  // The plain loop's own state: each number with its time, start and end.
  struct Plain {
    float value = 0, from = 0, to = 0;
    double elapsed = 0;
    float duration = kDuration;
    Ease ease = Ease::Linear;
  };
  std::vector<Plain> plain = std::vector<Plain>(kTweens);

  Running() {
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    for (int i = 0; i < kTweens; ++i) {
      const auto to = static_cast<float>(100 + i);
      TweenTo(tweened[i], to, kDuration).SetEase(kEases[i % 4]).SetLoops(-1, LoopType::Yoyo);
      plain[i].to = to;
      plain[i].ease = kEases[i % 4];
    }
    player->StepFrames(3, kFrame);
  }

  // What the tweens do, written by hand: time, yoyo, ease, lerp, write.
  void PlainFrame() {
    for (Plain& p : plain) {
      p.elapsed += kFrame;
      const double turns = p.elapsed / p.duration;
      const auto loop = static_cast<int64_t>(turns);
      float t = static_cast<float>(turns - static_cast<double>(loop));
      if (loop & 1) t = 1 - t;
      p.value = p.from + (p.to - p.from) * EaseValue(p.ease, t);
    }
    benchmark::DoNotOptimize(plain.data());
  }
};

Running& Scene() {
  static Running scene;
  return scene;
}

void BM_PlainEasedLerps(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.PlainFrame();
}

void BM_TweensFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.player->Step(kFrame);
}

BENCHMARK(BM_PlainEasedLerps)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_TweensFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

double AllocationsPerRunningFrame() {
  auto& scene = Scene();
  return benchsupport::AllocationsPerCall([&] { scene.player->Step(kFrame); }, 600);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainEasedLerps"), mine = runs.Seconds("BM_TweensFrame");
    if (base > 0 && mine > 0) {
      std::printf("tweens frame / plain eased lerps time ratio: %.3f (%d tweens)\n", mine / base, kTweens);
      benchsupport::Goal("tweens frame / plain eased lerps time ratio", mine / base, 1.5);
    }
    const double allocations = AllocationsPerRunningFrame();
    std::printf("heap allocations per running tween frame: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per running tween frame", allocations, 0);
  });
}
