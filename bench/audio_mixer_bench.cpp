// A frame of the mixer (800 stereo frames at 60 frames a second) with 32
// voices sounding, half of them 22.05 kHz loops resampled, against adding
// the same number of samples by hand from 48 kHz buffers (the least a mix
// can do). Also counts the heap allocations of a mixing frame written to a
// sink (goal: none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_sink.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/ui/ui_frame_services.h"


namespace {

using namespace engine;

constexpr int kVoices = 32;
constexpr float kFrame = 1.f / 60;
constexpr int kFrameSamples = AudioMixer::kSampleRate / 60;

// Keeps the last sample, so the mix cannot be left out.
class LastSample final : public AudioSink {
 public:
  void Write(std::span<const float> interleaved) override { last = interleaved.back(); }
  float last = 0;
};

std::shared_ptr<AudioClip> Tone(int rate, int channels, float step) {
  auto clip = AudioClip::Create("tone", rate * 10, channels, rate);
  std::vector<float> samples(static_cast<size_t>(rate) * 10 * static_cast<size_t>(channels));
  float v = 0;
  for (float& s : samples) s = (v += step) > 1 ? (v = -1) : v;
  clip->SetData(samples, 0);
  return clip;
}

struct MixingScene {
  std::unique_ptr<Player> player;
  LastSample sink;
  std::vector<std::shared_ptr<AudioClip>> clips;
  std::vector<float> out = std::vector<float>(kFrameSamples * 2);
  size_t at = 0;  // of the plain loop, in frames

  MixingScene() {
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    AudioMixer* mixer = AudioMixer::Current();
    mixer->AddSink(&sink);
    for (int i = 0; i < kVoices; ++i) {
      clips.push_back(i % 2 ? Tone(22050, 1, 0.01f * (i + 1)) : Tone(48000, 2, 0.003f * (i + 1)));
      mixer->Play(clips.back(), 0.5f, true);
    }
    player->StepFrames(3, kFrame);
  }

  // 32 stereo buffers added into one, frame for frame.
  void PlainFrame() {
    std::fill(out.begin(), out.end(), 0.f);
    for (int v = 0; v < kVoices; ++v) {
      const float* data = clips[static_cast<size_t>(v & ~1)]->data().data() + at * 2;
      for (int i = 0; i < kFrameSamples * 2; ++i) out[static_cast<size_t>(i)] += data[i] * 0.5f;
    }
    at = (at + kFrameSamples) % (48000 * 9);
    benchmark::DoNotOptimize(out.data());
  }
};

MixingScene& Scene() {
  static MixingScene scene;
  return scene;
}

void BM_PlainSums(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.PlainFrame();
}

void BM_MixerFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.player->Step(kFrame);
  benchmark::DoNotOptimize(scene.sink.last);
}

BENCHMARK(BM_PlainSums)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_MixerFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

double AllocationsPerMixingFrame() {
  auto& scene = Scene();
  return benchsupport::AllocationsPerCall([&] { scene.player->Step(kFrame); }, 600);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainSums"), mine = runs.Seconds("BM_MixerFrame");
    if (base > 0 && mine > 0)
      std::printf("mixer frame / plain sums time ratio: %.3f (%d voices, %d frames a frame)\n", mine / base, kVoices,
                  kFrameSamples);
    const double allocations = AllocationsPerMixingFrame();
    std::printf("heap allocations per mixing frame: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per mixing frame", allocations, 0);
  });
}
