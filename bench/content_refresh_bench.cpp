// The refresh after an application upgrade over 2,000 packaged files that
// are all current (GameManager reads the packaged list, hashes every local
// file and finds nothing to copy), against hashing the same 2,000 files with
// OpenSSL on one thread in the same run. Prints both times and their ratio,
// and the threads the check hashed on.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_settings.h"
#include "bench/support/summary_reporter.h"
#include "engine/assets/package.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/worker_pool.h"
#include "engine/ui/ui_frame_services.h"
#include "framework/facade.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"

namespace {

constexpr int kFiles = 2000;
// Sizes of packaged content: scripts, small textures, a few larger bundles.
constexpr size_t kSizes[] = {2 << 10, 8 << 10, 32 << 10, 128 << 10};

// A package whose assets/ folder holds 2,000 files and their list, and a
// data folder that already holds the same files and list.
struct Content {
  std::filesystem::path dir;
  std::vector<std::string> dataFiles;  // full paths of the local copies
  size_t bytes = 0;

  Content() {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("refreshbench-" + std::to_string(::getpid()));
    const fs::path assets = dir / "package/assets";
    const fs::path data = dir / "data/appcradle";
    std::mt19937 rng(11);
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
      // Names sorted as the list is, spread over folders as game content is.
      char name[64];
      std::snprintf(name, sizeof name, "lua/64/Module%02d/File%04d.lua", i / 100, i);
      std::string bytes(kSizes[i % std::size(kSizes)], '\0');
      for (auto& c : bytes) c = static_cast<char>(rng());
      for (const fs::path& root : {assets, data}) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
      }
      dataFiles.push_back((data / name).string());
      list += std::string(name) + "|" + shell::Util::md5(bytes) + "\n";
      this->bytes += bytes.size();
    }
    std::ofstream(assets / "files.txt", std::ios::binary) << list;
    std::ofstream(data / "files.txt", std::ios::binary) << list;
    std::ofstream(dir / "package/settings.json") << benchsupport::BenchSettings();
  }
  ~Content() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Content& TheContent() {
  static Content content;
  return content;
}

// One refresh: an upgraded application (the stored version is older) starts
// with its GameManager; timed until the refresh reports that it is done.
// The server check that follows is not part of it.
bool RunRefresh(Content& content, double* seconds, std::string* error) {
  const std::string package = (content.dir / "package").string();
  engine::Package::SetCurrent(engine::Package::Open(package, nullptr));
  engine::Platform::Configure(engine::Settings::Parse(benchsupport::BenchSettings(), "bench"),
                              {package, (content.dir / "data").string(), (content.dir / "cache").string()});
  engine::Preferences::SetString("version", "0.9.0");
  bool done = false;
  {
    engine::LogCapture log;
    auto player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    shell::Install();
    engine::SceneObject::Create("GameManager");
    const auto start = std::chrono::steady_clock::now();
    framework::Facade::Instance().AddManager<shell::GameManager>(shell::ManagerName::Game);
    for (int frame = 0; frame < 10000 && !done; ++frame) {
      player->Step(1.f / 60.f);
      done = log.Contains("完成更新本地文件");
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done) *error = "the refresh did not finish";
    else if (log.ContainsSubstring("正在解包文件")) *error = "the refresh copied a file that was current";
    player->Shutdown();
    player.reset();
    shell::Uninstall();
    shell::VHConst::Reset();
  }
  engine::Platform::Shutdown();
  engine::Package::SetCurrent(nullptr);
  return done && error->empty();
}

void BM_RefreshCheck(benchmark::State& state) {
  Content& content = TheContent();
  std::string error;
  for (auto _ : state) {
    double seconds = 0;
    if (!RunRefresh(content, &seconds, &error)) return state.SkipWithError(error.c_str());
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.bytes));
}

// Each local file read in 64 KiB pieces through an OpenSSL MD5 context.
void BM_OpenSslHashing(benchmark::State& state) {
  Content& content = TheContent();
  std::vector<char> buffer(64 << 10);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& path : content.dataFiles) {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) return state.SkipWithError(("cannot read " + path).c_str());
      EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
      while (size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) EVP_DigestUpdate(ctx, buffer.data(), n);
      EVP_DigestFinal_ex(ctx, out, &len);
      std::fclose(f);
      benchmark::DoNotOptimize(out);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.bytes));
}

BENCHMARK(BM_OpenSslHashing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RefreshCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double base = runs.Seconds("BM_OpenSslHashing"), mine = runs.Seconds("BM_RefreshCheck");
    // The check hashes on the worker pool; the baseline on one thread. The
    // goal assumes four free cores.
    const size_t threads = engine::WorkerPool::DefaultThreads() + 1;
    if (base > 0 && mine > 0)
      std::printf("refresh check (%zu threads) / OpenSSL hashing on one thread, time ratio over %d files: %.3f\n",
                  threads, kFiles, mine / base);
    if (base > 0 && mine > 0 && threads >= 4)
      benchsupport::Goal("content refresh check / OpenSSL hashing", mine / base, 0.35);
  });
}
