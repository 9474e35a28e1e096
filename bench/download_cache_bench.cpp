// A sprite served from the download cache's folder (the request of
// "file://", the decode, the RGBA copy, the sprite and the callback in a
// frame) against decoding the same PNG from memory alone, in the same run;
// prints the ratio. Before that, 100 images asking for one remote URL in one
// frame: prints how many requests reached the server (one is right).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/shell_rig.h"
#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "framework/facade.h"
#include "framework/resource_manager.h"
#include "shell/boot/names.h"
#include "shell/content/cache_manager.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"
#include "tools/devserver/dev_server.h"

namespace {

constexpr int kImages = 100;
constexpr int kSide = 256;

// A 256x256 PNG with some structure, so the decoder has work to do.
std::string MakePng() {
  engine::Texture texture(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      texture.SetPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
  return texture.EncodeToPNG();
}

struct Rig {
  std::unique_ptr<benchsupport::ShellRig> base;
  engine::Player* player = nullptr;
  devtools::DevServer* server = nullptr;
  shell::WebRequestManager* manager = nullptr;
  std::string png = MakePng();
  size_t sharedRequests = 0;  // what 100 images asking for one URL cost
  int imagesFilled = 0;
  std::string error;

  Rig() {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    // Inside the rig's folder, which goes with the rig.
    const auto graphics =
        std::filesystem::temp_directory_path() / ("cachebench-" + std::to_string(::getpid())) / "graphics";
    std::filesystem::create_directories(graphics / "bench");
    std::ofstream(graphics / "bench/shared.png", std::ios::binary) << png;
    devtools::DevServerOptions options;
    options.graphicsDir = graphics.string();
    base = std::make_unique<benchsupport::ShellRig>("cachebench", std::move(options));
    error = base->error;
    if (!base->server) return;
    server = base->server.get();
    player = base->player.get();
    auto& facade = framework::Facade::Instance();
    facade.AddManager<framework::ResourceManager>(shell::ManagerName::Resource);
    manager = facade.AddManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
    ShareOneUrl();
  }

  void ShareOneUrl() {
    std::vector<engine::Image*> images;
    for (int i = 0; i < kImages; ++i) {
      images.push_back(engine::SceneObject::Create("img" + std::to_string(i), true)->AddComponent<engine::Image>());
      manager->HolderLoadSprite(images.back(), "bench/shared.png");
    }
    for (int frame = 0; frame < 100000 && !manager->ImageDic.empty(); ++frame) player->RunFrame();
    for (auto* image : images) imagesFilled += image->sprite() ? 1 : 0;
    sharedRequests = server->requests().size();
  }
};

std::unique_ptr<Rig>& RigSlot() { return benchsupport::RigSlot<Rig>(); }
Rig& TheRig() { return benchsupport::TheRig<Rig>(); }

// Served from the cache folder: the shared image is cached by now.
void BM_CachedSprite(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.server) return state.SkipWithError(rig.error.c_str());
  const std::string url = shell::VHServerUrls::Instance().graphicsURL + "bench/shared.png";
  const size_t before = rig.server->requests().size();
  for (auto _ : state) {
    std::shared_ptr<engine::Sprite> sprite;
    bool answered = false;
    shell::CacheManager::GetCache()->DownLoad(1, url, "bench/shared.png",
                                              shell::CacheManager::SpriteCallback([&](auto s) {
                                                sprite = std::move(s);
                                                answered = true;
                                              }));
    while (!answered) rig.player->RunFrame();
    if (!sprite) return state.SkipWithError("the cached sprite did not come");
    benchmark::DoNotOptimize(sprite.get());
  }
  if (rig.server->requests().size() != before) state.SkipWithError("the cached sprite went to the server");
}

void BM_DecodeFromMemory(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    std::string error;
    auto texture = engine::Texture::FromImage({}, rig.png, &error);
    auto sprite = engine::Sprite::Create(texture, {0, 0, kSide, kSide});
    benchmark::DoNotOptimize(sprite.get());
  }
}

BENCHMARK(BM_CachedSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMicrosecond);

void PrintSummary(const benchsupport::SummaryReporter& runs) {
  if (RigSlot())
    std::printf("%d images asking for one URL in one frame: %zu request(s), %d images filled\n", kImages,
                RigSlot()->sharedRequests, RigSlot()->imagesFilled);
  const double base = runs.Seconds("BM_DecodeFromMemory"), mine = runs.Seconds("BM_CachedSprite");
  if (base > 0 && mine > 0)
    std::printf("%dx%d sprite: from the cache folder %.1f us, decoded from memory %.1f us; cache / memory ratio %.2f\n",
                kSide, kSide, mine * 1e6, base * 1e6, mine / base);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchsupport::SummaryReporter reporter(PrintSummary);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  RigSlot().reset();
  benchmark::Shutdown();
}
