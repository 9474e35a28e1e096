// Start-up: from launching the shell on the demo package (an empty data
// folder, the development server on loopback holding newer content) to the
// end of the first frame after Game.OnInitOK, against libcurl making the
// same GET requests the run made before that moment, on one connection, in
// the same run. Prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "bench/support/summary_reporter.h"
#include "engine/device/application.h"
#include "engine/log.h"
#include "engine/player.h"
#include "framework/lua_manager.h"
#include "tests/app/demo_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const std::string kSource = APPCRADLE_SOURCE_DIR;
constexpr const char* kReadyLine = "Game.OnInitOK: start-up complete, running the server's content 1.0.0";

struct Server {
  fs::path dir;
  std::unique_ptr<devtools::DevServer> server;
  std::string error;
  Server() {
    dir = fs::temp_directory_path() / ("startupbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The runs' requests are kept: curl replays them.
    server = testsupport::StartDemoServer(kSource, (dir / "certs").string(), true, &error);
  }
  ~Server() {
    if (server) server->Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// The paths the last run asked for with GET before it was ready.
std::vector<std::string> g_gets;

// Each frame's end looks for the ready line; the first frame after it ends the run.
void WatchForReady(lua::State&) {
  static engine::LogCapture* capture = nullptr;
  auto* player = engine::Player::CurrentOrNull();
  if (!player || capture) return;
  capture = new engine::LogCapture(true);
  player->AddPump(engine::FramePhase::EndOfFrame, [] {
    if (!capture || !capture->Contains(kReadyLine)) return;
    delete capture;
    capture = nullptr;
    engine::Application::Quit();
  });
}

void BM_StartUpToOnInitOK(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.server) return state.SkipWithError(("devserver: " + s.error).c_str());
  framework::LuaManager::AddBinder("bench", WatchForReady);
  int run = 0;
  for (auto _ : state) {
    const fs::path data = s.dir / ("data" + std::to_string(run++));
    const size_t before = s.server->requests().size();
    std::ostringstream out, err;
    const auto start = Clock::now();
    auto args = testsupport::DemoRunArgs(kSource, data.string(), *s.server);
    args.insert(args.end(), {"--fast", "--seconds", "60"});
    const int code = app::Run(args, app::Environment{}, out, err);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (code != 0) return state.SkipWithError(("the demo did not start: " + err.str()).c_str());
    g_gets.clear();
    const auto requests = s.server->requests();
    for (size_t i = before; i < requests.size(); ++i)
      if (requests[i].method == "GET") g_gets.push_back(requests[i].path);
  }
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_CurlSameDownloads(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.server || g_gets.empty()) return state.SkipWithError("no start-up run to copy");
  for (auto _ : state) {
    const auto start = Clock::now();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_CAINFO, s.server->caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    for (const std::string& path : g_gets) {
      curl_easy_setopt(curl, CURLOPT_URL, s.server->Url(path).c_str());
      if (curl_easy_perform(curl) != CURLE_OK) {
        curl_easy_cleanup(curl);
        return state.SkipWithError(("curl could not fetch " + path).c_str());
      }
    }
    curl_easy_cleanup(curl);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["requests"] = static_cast<double>(g_gets.size());
}

BENCHMARK(BM_StartUpToOnInitOK)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CurlSameDownloads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int code = benchsupport::RunBenchmarks(argc, argv, [](const benchsupport::SummaryReporter& runs) {
    const double mine = runs.Seconds("BM_StartUpToOnInitOK"), base = runs.Seconds("BM_CurlSameDownloads");
    if (base > 0 && mine > 0)
      std::printf("start-up to the first frame after Game.OnInitOK: %.0f ms; the same %zu downloads by curl: %.0f ms; "
                  "ratio %.1f\n",
                  mine * 1e3, g_gets.size(), base * 1e3, mine / base);
  });
  curl_global_cleanup();
  return code;
}
