// A 1920 x 1080 snapshot of the demo's screen (the loading panel with the
// update prompt over it, from the demo package) against a plain pass over
// the same pixels: each one read, blended with a constant colour and
// written back, the least any drawing of a full screen costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/canvas.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const std::string kDemo = std::string(APPCRADLE_SOURCE_DIR) + "/demo/package";

// The demo's settings and package, a Player on the manual clock and the boot
// screens on a canvas, settled.
struct DemoScreen {
  std::unique_ptr<engine::Player> player;
  bool ready = false;

  DemoScreen() {
    engine::RegisterUiComponents();
    std::ifstream in(kDemo + "/settings.json");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Package::SetCurrent(engine::Package::Open(kDemo, nullptr));
    engine::Platform::Configure(engine::Settings::Parse(settings, "settings.json"), {kDemo, "", ""});
    player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    auto* canvas = engine::SceneObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    ready = true;
    for (const char* name : {"VHResourcesLoading", "VHUpdateAskPopup"}) {
      auto screen = engine::BuiltinResources::Load<engine::SceneObject>(name);
      ready = ready && screen && engine::Instantiate(screen.get(), canvas->transform());
    }
    player->StepFrames(2, 1.f / 60);
  }
};

DemoScreen& Screen() {
  static DemoScreen screen;
  return screen;
}

void BM_PlainPixelPass(benchmark::State& state) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 40);
  for (auto _ : state) {
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>((pixels[i] * 95u + 200u * 160u + 127u) / 255u);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_DemoScreenSnapshot(benchmark::State& state) {
  auto& screen = Screen();
  if (!screen.ready) {
    state.SkipWithError("the demo's boot screens did not load");
    return;
  }
  for (auto _ : state) {
    auto picture = engine::Snapshot::Render(kWidth, kHeight);
    benchmark::DoNotOptimize(picture.get());
  }
}

BENCHMARK(BM_PlainPixelPass)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DemoScreenSnapshot)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainPixelPass"), mine = runs.Seconds("BM_DemoScreenSnapshot");
    if (base > 0 && mine > 0)
      std::printf("demo screen snapshot %dx%d: %.2f ms; / plain pixel pass time ratio: %.2f\n", kWidth, kHeight,
                  mine * 1e3, mine / base);
  });
}
