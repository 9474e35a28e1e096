// The desktop window against the headless shell, on the real demo lobby
// (the shell and the development server in this process, on a virtual
// display of its own):
//   - one frame of the lobby drawn by the GPU renderer (llvmpipe without a
//     GPU) at 1920x1080 against the software snapshot of the same frame;
//     goal: at most 0.25 of its time;
//   - the lobby at rest in a window: processor time per second of wall
//     time over 10 s; goal: at most 2% of one core. The same headless run
//     is measured too, as the baseline.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_runner.h"
#include "bench/support/summary_reporter.h"
#include "engine/assets/asset_types.h"
#include "engine/device/screen.h"
#include "engine/log.h"
#include "engine/ui/snapshot/snapshot.h"
#include "framework/lua_manager.h"
#include "lua/class.h"
#include "tests/app/demo_server.h"
#include "tests/app/xvfb_display.h"
#include "window/desktop_window.h"
#include "window/gl.h"

namespace {

namespace fs = std::filesystem;
const std::string kSource = APPCRADLE_SOURCE_DIR;
constexpr int kFrames = 10;
constexpr double kIdleSeconds = 10;

// Starting values mean "not measured": the summary wants seconds above 0 and shares of at least 0,
// since an idle share of exactly 0 would be a real result.
struct Results {
  double gpuSeconds = 0, softwareSeconds = 0;  // per frame
  double windowCpuShare = -1, headlessCpuShare = -1;
};
Results g_results;

// User plus system time of the whole process, all threads together, so the development server's
// work counts in the share as well as the shell's.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
// Steady clock, so only the difference of two readings means anything, and a change of the
// system's time cannot bend it.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The readings taken by StartIdle, and the slot in g_results that StopIdle fills. IdleRun must set
// `into` before the script runs; while it is null, StopIdle stores nothing.
struct Idle {
  double cpu = 0, wall = 0;
  double* into = nullptr;
};
Idle g_idle;

// Gives the demo's scripts a Bench class. Its functions return nothing to Lua; they leave their
// figures in g_results, where the benchmark finds them after RunDemo.
void BindBench(lua::State& state) {
  lua::StaticClass(state, "Bench")
      .Function("DrawBothWays",
                [] {
                  window::WindowOptions options;
                  options.title = "bench";
                  options.screenWidth = engine::Screen::width();
                  options.screenHeight = engine::Screen::height();
                  // With vsync on, Present could wait for the display's refresh and the timing
                  // would include that wait.
                  options.vsync = false;
                  options.hidden = true;
                  std::string error;
                  auto w = window::DesktopWindow::Open(options, &error);
                  // Leaves gpuSeconds at 0, which the benchmark checks after the run, because the
                  // script itself carries on.
                  if (!w) return;
                  w->Present(true);  // the textures' first upload and the shader's first use
                  double start = WallSeconds();
                  for (int i = 0; i < kFrames; ++i) {
                    w->Present(true);
                    glFinish();  // the frame is drawn, not only queued
                  }
                  // Mean time of one frame: 10 frames in 0.05 s give 0.005 s, shown as 5 ms.
                  g_results.gpuSeconds = (WallSeconds() - start) / kFrames;
                  start = WallSeconds();
                  for (int i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(engine::Snapshot::Render());
                  g_results.softwareSeconds = (WallSeconds() - start) / kFrames;
                })
      .Function("StartIdle",
                [] {
                  g_idle.cpu = ProcessCpuSeconds();
                  g_idle.wall = WallSeconds();
                })
      .Function("StopIdle", [] {
        // Processor seconds over wall seconds: 0.15 s used during 10 s is 0.015, or 1.5% of one
        // core. Several busy threads can push it above 1. The lower bound keeps the division from
        // meeting zero.
        if (g_idle.into)
          *g_idle.into = (ProcessCpuSeconds() - g_idle.cpu) / std::max(1e-9, WallSeconds() - g_idle.wall);
      });
}

// One run of the demo against a fresh server, with `script`.
bool RunDemo(const std::string& script, std::vector<std::string> extra, std::string* why) {
  const fs::path dir = fs::temp_directory_path() / ("windowbench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string error;
  auto server = testsupport::StartDemoServer(kSource, (dir / "certs").string(), false, &error);
  // The comma operator stores the reason first, then makes false the returned value.
  if (!server) return *why = "devserver: " + error, false;
  const fs::path file = dir / "bench.lua";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the shell reads it.
  std::ofstream(file) << script;
  std::vector<std::string> args = testsupport::DemoRunArgs(kSource, (dir / "data").string(), *server);
  args.insert(args.end(), {"--seconds", "120", "--script", file.string()});
  args.insert(args.end(), extra.begin(), extra.end());
  std::ostringstream out, err;
  // The shell runs inside this process, so the Bench functions and the globals they fill are the
  // ones seen here. Clean-up comes before the exit code is looked at, so a failed run is tidied
  // too.
  const int code = app::Run(args, app::Environment{}, out, err);
  server->Stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (code != 0) *why = err.str();
  return code == 0;
}

// Opening of each script: waits for the demo panel to exist, then two seconds more before
// measuring starts.
const char* kLobbyUp =
    "Automation.WaitUntil(function() return Automation.Find('Canvas/ViewContent/DemoPanel') ~= nil end, 60)\n"
    "Automation.WaitSeconds(2)\n";

std::unique_ptr<testsupport::XvfbDisplay> g_display;

// Starts the display for the first benchmark that needs it; later ones share it. On false the
// state is already marked as skipped, so callers just return. A failed start leaves the pointer
// null, and the next benchmark tries again.
bool Display(benchmark::State& state) {
  if (g_display) return true;
  std::string why;
  bool missing = false;
  g_display = testsupport::XvfbDisplay::Start(2200, 1300, &why, &missing);
  if (!g_display) state.SkipWithError(why.c_str());
  return g_display != nullptr;
}

void BM_LobbyFrameGpuAgainstSoftware(benchmark::State& state) {
  if (!Display(state)) return;
  // Has to come before RunDemo, whose script calls Bench.
  framework::LuaManager::AddBinder("bench", BindBench);
  for (auto _ : state) {
    std::string why;
    // An exit code of 0 is not enough: DrawBothWays may have returned without drawing, and only
    // gpuSeconds shows it.
    if (!RunDemo(std::string(kLobbyUp) + "Bench.DrawBothWays()\n", {"--fast"}, &why) || g_results.gpuSeconds <= 0)
      return state.SkipWithError(("the lobby was not drawn: " + why).c_str());
  }
  state.counters["gpu_ms"] = g_results.gpuSeconds * 1e3;
  state.counters["software_ms"] = g_results.softwareSeconds * 1e3;
}

// Both idle benchmarks run this same script; only the result slot and the window flags differ, so
// the two shares can be compared.
void IdleRun(benchmark::State& state, bool window) {
  if (!Display(state)) return;
  framework::LuaManager::AddBinder("bench", BindBench);
  g_idle.into = window ? &g_results.windowCpuShare : &g_results.headlessCpuShare;
  const std::string script = std::string(kLobbyUp) + "Bench.StartIdle()\nAutomation.WaitSeconds(" +
                             std::to_string(kIdleSeconds) + ")\nBench.StopIdle()\n";
  for (auto _ : state) {
    std::string why;
    std::vector<std::string> extra;
    if (window) extra = {"--window", "--mute"};
    if (!RunDemo(script, extra, &why)) return state.SkipWithError(("the idle run failed: " + why).c_str());
  }
  state.counters["cpu_share"] = *g_idle.into;
}
void BM_IdleLobbyHeadless(benchmark::State& state) { IdleRun(state, false); }
void BM_IdleLobbyInAWindow(benchmark::State& state) { IdleRun(state, true); }

// One iteration is a whole demo run that does its own averaging or waiting. The time the library
// reports includes starting the server and the lobby, so the useful figures are the counters.
BENCHMARK(BM_LobbyFrameGpuAgainstSoftware)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleLobbyHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleLobbyInAWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  const int code = benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter&) {
    const Results& r = g_results;
    // Each pair is printed only when both halves were measured, so a filtered or skipped benchmark
    // drops its line.
    if (r.gpuSeconds > 0 && r.softwareSeconds > 0) {
      const double ratio = r.gpuSeconds / r.softwareSeconds;
      std::printf("lobby frame at 1920x1080: GPU %.2f ms, software %.2f ms, ratio %.3f\n", r.gpuSeconds * 1e3,
                  r.softwareSeconds * 1e3, ratio);
      // For example, 5 ms against 40 ms is a ratio of 0.125, within the goal of 0.25.
      benchsupport::Goal("GPU frame of the lobby against its software snapshot", ratio, 0.25);
    }
    if (r.windowCpuShare >= 0 && r.headlessCpuShare >= 0) {
      std::printf("lobby at rest: %.2f%% of one core in a window, %.2f%% headless (ratio %.2f)\n",
                  100 * r.windowCpuShare, 100 * r.headlessCpuShare,
                  r.windowCpuShare / std::max(1e-9, r.headlessCpuShare));
      benchsupport::Goal("share of one core the idle lobby takes in a window", r.windowCpuShare, 0.02);
    }
  });
  // Ends the display once all benchmarks are done, rather than leaving it to static destruction.
  g_display.reset();
  return code;
}
