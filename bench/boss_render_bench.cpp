// A frame of 100 animated bosses, each rendered off-screen by its own camera
// into its own texture and shown on a raw image in the UI, against the same
// 100 bosses (the same sprites and clips) drawn straight into the UI. A
// frame is the Player's step (clips, canvas update) and the snapshot that
// draws it, at 1920 x 1080.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui/animation/clip_player.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/render_texture.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_frame_services.h"
#include "engine/ui_rect.h"

namespace {

using namespace engine;
using T = CurveProperty::Target;

constexpr int kBosses = 100, kColumns = 10;
constexpr int kTextureWidth = 96, kTextureHeight = 48;
constexpr float kFrame = 1.f / 60;
const std::string kDemo = std::string(APPCRADLE_SOURCE_DIR) + "/demo/package";

// Six parts: a body, a belly, a wing that flaps, a head that bobs, an eye, a tail.
struct Part {
  const char* name;
  Vector2 position, size;
  Color color;
};
constexpr Part kParts[] = {
    {"Tail", {-36, -8}, {20, 8}, {0.2f, 0.6f, 0.3f, 1}},   {"Body", {-4, -6}, {48, 28}, {0.3f, 0.7f, 0.3f, 1}},
    {"Belly", {-2, -12}, {32, 12}, {0.8f, 0.9f, 0.5f, 1}}, {"Wing", {-8, 8}, {28, 20}, {0.15f, 0.45f, 0.25f, 1}},
    {"Head", {24, 6}, {22, 18}, {0.3f, 0.7f, 0.3f, 1}},    {"Eye", {28, 8}, {6, 6}, {1, 1, 1, 1}}};

std::shared_ptr<AnimationClip> IdleClip() {
  auto clip = std::make_shared<AnimationClip>("Boss-idle");
  clip->SetLength(1.2f);
  clip->wrapMode = AnimationClip::WrapMode::Loop;
  clip->SetCurve("Wing", {T::Rotation, 2}, AnimationCurve({{0, 0}, {0.6f, 16}, {1.2f, 0}}));
  clip->SetCurve("Head", {T::AnchoredPosition, 1}, AnimationCurve({{0, 6}, {0.6f, 9}, {1.2f, 6}}));
  clip->SetCurve("Eye", {T::AnchoredPosition, 1}, AnimationCurve({{0, 8}, {0.6f, 11}, {1.2f, 8}}));
  return clip;
}

// A boss under `parent`: its parts as images, its clip playing from `start`.
SceneObject* MakeBoss(Transform* parent, const std::shared_ptr<AnimationClip>& clip, float start) {
  auto* boss = SceneObject::Create("Boss", true);
  boss->transform()->SetParent(parent, false);
  boss->uiRect()->SetSizeDelta({kTextureWidth, kTextureHeight});
  for (const Part& p : kParts) {
    auto* part = SceneObject::Create(p.name, true);
    part->transform()->SetParent(boss->transform(), false);
    auto* image = part->AddComponent<Image>();
    image->SetColor(p.color);
    part->uiRect()->SetAnchoredPosition(p.position);
    part->uiRect()->SetSizeDelta(p.size);
  }
  auto* player = boss->AddComponent<ClipPlayer>();
  player->playAutomatically = false;
  player->SetClip(clip);
  player->Play();
  player->GetState(clip->name)->time = start;
  return boss;
}

// Where boss i shows on the screen (from the screen's centre).
Vector2 Slot(int i) {
  return {static_cast<float>((i % kColumns) - kColumns / 2) * 120.f + 60.f,
          static_cast<float>((i / kColumns) - kColumns / 2) * 80.f + 40.f};
}

struct Scene {
  std::unique_ptr<Player> player;
  std::shared_ptr<AnimationClip> clip = IdleClip();
  Transform* screen = nullptr;

  Scene() {
    RegisterUiComponents();
    std::ifstream in(kDemo + "/settings.json");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Package::SetCurrent(Package::Open(kDemo, nullptr));
    Platform::Configure(Settings::Parse(settings, "settings.json"), {kDemo, "", ""});
    player = std::make_unique<Player>(std::make_unique<ManualClock>(), UiFrameServices());
    auto* canvas = SceneObject::Create("Canvas", true);
    canvas->AddComponent<Canvas>();
    screen = canvas->transform();
  }
  ~Scene() {
    for (SceneObject* root : Scenes::GetActiveScene()->GetRootSceneObjects()) Object::DestroyImmediate(root);
  }

  // Each boss on a world canvas of its own far off, 450 units apart, seen by
  // its own camera.
  void OffScreen() {
    for (int i = 0; i < kBosses; ++i) {
      auto* node = SceneObject::Create("BossNode");
      node->transform()->SetPosition({-1400 + 450.f * static_cast<float>(i + 1), -800, 0});
      auto* camera = node->AddComponent<Camera>();
      camera->orthographicSize = kTextureHeight / 2.f;
      auto texture = RenderTexture::Create(kTextureWidth, kTextureHeight, "Boss");
      camera->SetTargetTexture(texture);
      auto* stage = SceneObject::Create("Stage", true);
      stage->transform()->SetParent(node->transform(), false);
      stage->transform()->SetLocalPosition({0, 0, 1});
      stage->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::InWorld;
      MakeBoss(stage->transform(), clip, 0.012f * static_cast<float>(i));
      auto* shown = SceneObject::Create("Shown", true);
      shown->transform()->SetParent(screen, false);
      auto* raw = shown->AddComponent<RawImage>();
      raw->SetTexture(texture);
      shown->uiRect()->SetAnchoredPosition(Slot(i));
      shown->uiRect()->SetSizeDelta({kTextureWidth, kTextureHeight});
    }
    player->StepFrames(2, kFrame);
  }
  // The same bosses straight in the UI.
  void InTheUi() {
    for (int i = 0; i < kBosses; ++i) {
      SceneObject* boss = MakeBoss(screen, clip, 0.012f * static_cast<float>(i));
      boss->uiRect()->SetAnchoredPosition(Slot(i));
    }
    player->StepFrames(2, kFrame);
  }
  void Frame() {
    player->StepFrames(1, kFrame);
    auto picture = Snapshot::Render(1920, 1080);
    benchmark::DoNotOptimize(picture.get());
  }
};

void BM_BossesDrawnInTheUi(benchmark::State& state) {
  Scene scene;
  scene.InTheUi();
  for (auto _ : state) scene.Frame();
}

void BM_BossesRenderedToTextures(benchmark::State& state) {
  Scene scene;
  scene.OffScreen();
  for (auto _ : state) scene.Frame();
}

BENCHMARK(BM_BossesDrawnInTheUi)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BossesRenderedToTextures)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_BossesDrawnInTheUi"), mine = runs.Seconds("BM_BossesRenderedToTextures");
    if (base > 0 && mine > 0)
      std::printf("%d bosses rendered to textures: %.2f ms a frame; / drawn straight into the UI time ratio: %.2f\n",
                  kBosses, mine * 1e3, mine / base);
  });
}
