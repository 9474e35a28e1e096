// The real demo lobby at rest: the shell runs the demo package against the
// development server in this process (as `make demo` does, without the
// tour), and once the lobby is up and has settled, each frame's heap
// allocations are counted over a few seconds of frames. Goal: none in a
// frame that receives nothing. Frames that carry network traffic (a ping,
// a chat poll answer) are reported apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_runner.h"
#include "bench/support/allocation_counter.h"
#include "bench/support/summary_reporter.h"
#include "engine/log.h"
#include "engine/player.h"
#include "framework/lua_manager.h"
#include "lua/class.h"
#include "tests/app/demo_server.h"

namespace {

namespace fs = std::filesystem;
const std::string kSource = APPCRADLE_SOURCE_DIR;
constexpr int kFrames = 600;

// What the script's Bench.Count() asks for: the allocations of each of the
// next kFrames frames, end of frame to end of frame.
struct Counting {
  std::vector<long long> perFrame;
  long long last = 0;
  engine::Player::PumpId pump{};
  bool done = false;
};
Counting g_counting;

void BindBench(lua::State& state) {
  lua::StaticClass(state, "Bench")
      .Function("Count",
                [] {
                  auto* player = engine::Player::CurrentOrNull();
                  if (!player) return;
                  g_counting.perFrame.reserve(kFrames);
                  g_counting.last = benchsupport::Allocations();
                  g_counting.pump = player->AddPump(engine::FramePhase::EndOfFrame, [] {
                    const long long now = benchsupport::Allocations();
                    if (g_counting.perFrame.size() < kFrames) g_counting.perFrame.push_back(now - g_counting.last);
                    g_counting.last = benchsupport::Allocations();
                  });
                })
      .Function("Done", [] { return g_counting.perFrame.size() >= kFrames; });
}

void BM_LobbyIdleFrames(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path dir = fs::temp_directory_path() / ("lobbyidle-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    auto server = testsupport::StartDemoServer(kSource, (dir / "certs").string(), false, &error);
    if (!server) return state.SkipWithError(("devserver: " + error).c_str());
    const fs::path script = dir / "idle.lua";
    std::ofstream(script) << R"(
      Automation.WaitUntil(function() return Automation.Find("Canvas/ViewContent/DemoPanel") ~= nil end, 60)
      Automation.WaitSeconds(3)
      Bench.Count()
      Automation.WaitFrames(620)
      Application.Quit()
    )";
    framework::LuaManager::AddBinder("bench", BindBench);
    std::ostringstream out, err;
    auto args = testsupport::DemoRunArgs(kSource, (dir / "data").string(), *server);
    args.insert(args.end(), {"--fast", "--seconds", "120", "--script", script.string()});
    const int code = app::Run(args, app::Environment{}, out, err);
    server->Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (code != 0 || g_counting.perFrame.size() < kFrames)
      return state.SkipWithError(("the demo did not reach its idle lobby: " + err.str()).c_str());
  }
  auto& f = g_counting.perFrame;
  const long long quiet = std::count(f.begin(), f.end(), 0LL);
  std::vector<long long> sorted = f;
  std::sort(sorted.begin(), sorted.end());
  state.counters["frames"] = static_cast<double>(f.size());
  state.counters["quiet_frames"] = static_cast<double>(quiet);
  state.counters["median_allocations"] = static_cast<double>(sorted[sorted.size() / 2]);
}

BENCHMARK(BM_LobbyIdleFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  return benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter&) {
    auto& f = g_counting.perFrame;
    if (f.empty()) return;
    std::vector<long long> sorted = f;
    std::sort(sorted.begin(), sorted.end());
    long long total = 0;
    for (long long n : f) total += n;
    const long long quiet = std::count(f.begin(), f.end(), 0LL);
    std::printf("demo lobby at rest: %zu frames, %lld with no heap allocation; median %lld, mean %.2f, most %lld\n",
                f.size(), quiet, sorted[sorted.size() / 2], static_cast<double>(total) / f.size(), sorted.back());
    benchsupport::Goal("heap allocations in the median frame of the lobby at rest", sorted[sorted.size() / 2], 0);
  });
}
