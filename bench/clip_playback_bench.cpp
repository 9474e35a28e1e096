// Frames of the Player with 500 clip players, each looping a clip that
// moves a child, turns it and fades its image, against a plain loop that
// evaluates the same curves and writes the same values straight to the
// same objects. Also counts the heap allocations of a playing frame
// (goal: none) with a counting global operator new.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/animation/clip_player.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"


namespace {

using namespace engine;
using T = CurveProperty::Target;

constexpr int kPlayers = 500;
constexpr float kFrame = 1.f / 60;

struct PlayingScene {
  std::unique_ptr<Player> player;
  std::shared_ptr<AnimationClip> clip;
  std::vector<SceneObject*> arms;
  std::vector<ClipPlayer*> players;
  double time = 0;  // of the plain loop

  PlayingScene() {
    RegisterUiComponents();
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    clip = std::make_shared<AnimationClip>("Wave");
    clip->SetLength(2);
    clip->wrapMode = AnimationClip::WrapMode::Loop;
    clip->SetCurve("Arm", {T::Position, 0}, AnimationCurve({{0, 0}, {1, 100, 0, 0}, {2, 0}}));
    clip->SetCurve("Arm", {T::Rotation, 2}, AnimationCurve({{0, 0}, {2, 360}}, AnimationCurve::Interpolation::Linear));
    clip->SetCurve("Arm", {T::Alpha, 0}, AnimationCurve({{0, 1}, {1, 0.2f}, {2, 1}}));
    auto* canvas = SceneObject::Create("Canvas", true);
    for (int i = 0; i < kPlayers; ++i) {
      auto* boss = SceneObject::Create("Boss", true);
      boss->transform()->SetParent(canvas->transform(), false);
      auto* arm = SceneObject::Create("Arm", true);
      arm->transform()->SetParent(boss->transform(), false);
      arm->AddComponent<Image>();
      arms.push_back(arm);
      auto* p = boss->AddComponent<ClipPlayer>();
      p->SetClip(clip);
      p->Play();
      players.push_back(p);
    }
    player->StepFrames(3, kFrame);
  }

  void SetPlaying(bool on) {
    for (ClipPlayer* p : players) p->SetEnabled(on);
  }

  // What the players do, written by hand: evaluate, then write.
  void PlainFrame() {
    time += kFrame;
    double t = time;
    while (t >= 2) t -= 2;
    const float at = static_cast<float>(t);
    const auto& curves = clip->curves();
    for (SceneObject* arm : arms) {
      Transform* tr = arm->transform();
      Vector3 p = tr->localPosition();
      p.x = curves[0].curve.Evaluate(at);
      tr->SetLocalPosition(p);
      tr->SetLocalRotation(Quaternion::Euler({0, 0, curves[1].curve.Evaluate(at)}));
      auto* image = arm->GetComponent<Image>();
      Color c = image->color();
      c.a = curves[2].curve.Evaluate(at);
      image->SetColor(c);
    }
  }
};

PlayingScene& Scene() {
  static PlayingScene scene;
  return scene;
}

// The same frame with the players off and the writes done by hand.
void BM_PlainCurveWrites(benchmark::State& state) {
  auto& scene = Scene();
  scene.SetPlaying(false);
  for (auto _ : state) {
    scene.PlainFrame();
    scene.player->Step(kFrame);
  }
  scene.SetPlaying(true);
}

void BM_ClipPlayersFrame(benchmark::State& state) {
  auto& scene = Scene();
  for (auto _ : state) scene.player->Step(kFrame);
}

BENCHMARK(BM_PlainCurveWrites)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ClipPlayersFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

double AllocationsPerPlayingFrame() {
  auto& scene = Scene();
  return benchsupport::AllocationsPerCall([&] { scene.player->Step(kFrame); }, 600);
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_PlainCurveWrites"), mine = runs.Seconds("BM_ClipPlayersFrame");
    if (base > 0 && mine > 0)
      std::printf("clip players frame / plain curve writes time ratio: %.3f (%d players)\n", mine / base, kPlayers);
    const double allocations = AllocationsPerPlayingFrame();
    std::printf("heap allocations per playing frame: %.3f (goal: 0)\n", allocations);
    benchsupport::Goal("heap allocations per playing clip frame", allocations, 0);
  });
}
