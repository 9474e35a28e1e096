// One fixed step of 50 rolling slot reels of five symbols each, against a
// plain loop that does the same work on the same symbols by hand (the mean
// position, the move down, the wrap test) with the symbols' transforms held
// as raw pointers. Also counts the heap allocations of a rolling step
// (goal: none) with a counting global operator new. Goal for the time: at
// most twice the plain loop (the reel reads its symbols through weak references).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"
#include "shell/install.h"
#include "shell/minigames/slot_machine.h"

using benchsupport::g_allocations;

namespace {

using namespace engine;

constexpr int kReels = 50;
constexpr int kSymbols = 5;
constexpr float kTurn = 241.f * kSymbols;

struct ReelScene {
  std::unique_ptr<Player> player;
  std::vector<shell::SlotMachine*> reels;
  std::vector<Transform*> symbols;  // the plain loop's, reel by reel

  ReelScene() {
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    RegisterUiComponents();
    shell::RegisterShellComponents();
    Log::SetMinimumLevel(LogLevel::Warning);  // a roll logs its start and end
    auto* canvas = SceneObject::Create("Canvas", true);
    for (int r = 0; r < kReels; ++r) {
      auto* reel = SceneObject::Create("Reel", true);
      reel->transform()->SetParent(canvas->transform(), false);
      for (int s = 0; s < kSymbols; ++s) {
        auto* symbol = SceneObject::Create("Symbol", true);
        symbol->transform()->SetParent(reel->transform(), false);
        symbols.push_back(symbol->transform());
      }
      auto* slot = reel->AddComponent<shell::SlotMachine>();
      slot->InitializeSlotMachine();
      slot->m_Acceleration = 20;  // long rolls: a restart is rare
      slot->m_AccelRandom = 0;
      slot->StopAtElement(r % kSymbols);
      reels.push_back(slot);
    }
    player->StepFrames(2, Time::fixedDeltaTime());
    RestartStopped();
  }

  void RestartStopped() {
    for (shell::SlotMachine* reel : reels)
      if (!reel->IsRolling()) reel->StartRoll();
  }
  bool AllRolling() const {
    for (const shell::SlotMachine* reel : reels)
      if (!reel->IsRolling()) return false;
    return true;
  }

  void ReelStep() {
    for (shell::SlotMachine* reel : reels) reel->FixedUpdate();
  }

  // The same motion by hand, at a constant speed.
  void PlainStep() {
    const float s = 100 * Time::fixedDeltaTime();
    for (size_t r = 0; r < symbols.size(); r += kSymbols) {
      float mean = 0;
      for (int i = 0; i < kSymbols; ++i) mean += symbols[r + i]->localPosition().y;
      mean /= kSymbols;
      benchmark::DoNotOptimize(mean);
      for (int i = 0; i < kSymbols; ++i) {
        Transform* t = symbols[r + i];
        Vector3 p = t->localPosition();
        p.y -= s;
        if (p.y < -1002.1f) p = {0, p.y + kTurn, 0};
        t->SetLocalPosition(p);
      }
    }
  }
};

ReelScene& Scene() {
  static ReelScene scene;
  return scene;
}

void BM_PlainReelLoop(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.PlainStep();
  state.counters["reels"] = kReels;
}

void BM_SlotMachineFixedStep(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) {
    scene.ReelStep();
    if (!scene.AllRolling()) {
      state.PauseTiming();
      scene.RestartStopped();
      state.ResumeTiming();
    }
  }
  state.counters["reels"] = kReels;
}

BENCHMARK(BM_PlainReelLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_SlotMachineFixedStep)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Steps of rolls under way (started beforehand, none ending meanwhile).
double AllocationsPerRollingStep() {
  auto& scene = Scene();
  for (shell::SlotMachine* reel : scene.reels) reel->StopRoll();
  scene.RestartStopped();
  constexpr int kSteps = 200;
  const long long before = g_allocations.load();
  for (int i = 0; i < kSteps; ++i) scene.ReelStep();
  const long long allocations = g_allocations.load() - before;
  if (!scene.AllRolling()) std::printf("(a roll ended during the counted steps)\n");
  return static_cast<double>(allocations) / kSteps;
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainReelLoop"), mine = runs.Seconds("BM_SlotMachineFixedStep");
    if (base > 0 && mine > 0) {
      std::printf("slot machine fixed step / plain reel loop time ratio: %.3f (%d reels of %d symbols)\n",
                  mine / base, kReels, kSymbols);
      benchsupport::Goal("slot machine fixed step / plain reel loop", mine / base, 2.0);
    }
    const double allocations = AllocationsPerRollingStep();
    std::printf("heap allocations per rolling fixed step: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per rolling fixed step of 50 reels", allocations, 0);
  });
}
