// 1,000 API requests in flight through WebRequestManager::SendMessage to the
// development server on loopback (envelope, signature, the engine's request
// pump, the per-frame scan and the dispatch to a Lua handler), against the
// same signed posts made by a bare libcurl multi loop in the same run.
// Prints both request rates, their ratio, and the heap in use after each
// round of 1,000 finished requests (it should stay flat).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/shell_rig.h"
#include "bench/support/summary_reporter.h"
#include "engine/assets/package.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "shell/boot/names.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"
#include "tools/devserver/dev_server.h"

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 5;

size_t HeapInUse() { return mallinfo2().uordblks; }

// The shell's side: a Player on the real clock, the Lua manager with a
// "WebRequest" module that counts answers, and the web request manager.
struct Rig {
  std::unique_ptr<benchsupport::ShellRig> base;
  engine::Player* player = nullptr;
  devtools::DevServer* server = nullptr;
  framework::LuaManager* lua = nullptr;
  shell::WebRequestManager* manager = nullptr;
  std::vector<size_t> heapInFlight;    // right after the 1,000 were sent
  std::vector<size_t> heapAfterRound;  // once every one has had its callback
  std::string error;

  Rig() {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);  // two info lines per request would time the terminal
    devtools::DevServerOptions options;
    options.fixtures.SetDefault({200, "ok {{action}}"});
    options.keepRequests = false;
    base = std::make_unique<benchsupport::ShellRig>("webreqbench", std::move(options));
    error = base->error;
    if (!base->server) return;
    server = base->server.get();
    player = base->player.get();
    auto& facade = framework::Facade::Instance();
    facade.RegisterCommand<shell::WebCommand>(shell::NotiConst::DISPATCH_MESSAGE);
    lua = facade.AddManager<framework::LuaManager>(shell::ManagerName::Lua);
    manager = facade.AddManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
    lua->state()->DoString(R"(
      done, failed = 0, 0
      WebRequest = {}
      function WebRequest.OnWebResponse(action, data) done = done + 1 end
      function WebRequest.OnWebError(action, message) failed = failed + 1; lastError = message end
    )");
    // One untimed round: connections, TLS contexts and the Lua state warm up.
    RunRound();
  }

  int64_t Global(const char* name) { return lua->state()->GetGlobal(name).integer(); }

  // Sends 1,000 requests at once and runs frames until each has its callback.
  bool RunRound(benchmark::State* state = nullptr) {
    lua->state()->DoString("done, failed = 0, 0");
    for (int i = 0; i < kRequests; ++i)
      manager->SendMessage("bench", shell::WebRequestManager::ParameterTable{{"n", std::to_string(i)}});
    if (state) {
      state->PauseTiming();
      heapInFlight.push_back(HeapInUse());
      state->ResumeTiming();
    }
    while (Global("done") + Global("failed") < kRequests) player->RunFrame();
    player->RunFrame();
    if (Global("failed") > 0) {
      error = std::to_string(Global("failed")) + " requests failed: " + lua->state()->GetGlobal("lastError").string();
      return false;
    }
    if (!manager->CurrentRequestList().empty() || engine::WebRequest::inFlightCount() != 0 ||
        shell::WebRequestManager::PendingEventCount() != 0) {
      error = "requests left behind after a round";
      return false;
    }
    return true;
  }
};

std::unique_ptr<Rig>& RigSlot() { return benchsupport::RigSlot<Rig>(); }
Rig& TheRig() { return benchsupport::TheRig<Rig>(); }

void BM_SendMessage(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.server) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    if (!rig.RunRound(&state)) return state.SkipWithError(rig.error.c_str());
    state.PauseTiming();
    rig.lua->state()->CollectGarbage();
    rig.heapAfterRound.push_back(HeapInUse());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
  state.counters["heap_kB"] = static_cast<double>(rig.heapAfterRound.back()) / 1024;
}

// The same posts, signed ahead of time, through libcurl's multi interface
// with the same TLS checks and headers.
void BM_BareLibcurl(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.server) return state.SkipWithError(rig.error.c_str());
  struct Post {
    std::string body, signature;
  };
  std::vector<Post> posts;
  const std::string url = shell::VHServerUrls::Instance().mainURL;
  const std::string language = "Accept-Language: " + rig.manager->GetCurLanguge();
  for (int i = 0; i < kRequests; ++i) {
    auto signedBody = rig.manager->BuildSignedBody("action=bench&n=" + std::to_string(i));
    posts.push_back({signedBody.wire, signedBody.signature});
  }
  const std::string ca = rig.server->caFile();
  auto sink = +[](char*, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(size * count, ' ');
    return size * count;
  };

  // One multi handle for the run, as the engine has: its connections share
  // one CA store (the development CA only).
  CURLM* multi = curl_multi_init();
  for (auto _ : state) {
    std::vector<CURL*> handles;
    std::vector<curl_slist*> headers;
    std::vector<std::string> bodies(kRequests);
    for (int i = 0; i < kRequests; ++i) {
      CURL* e = curl_easy_init();
      curl_slist* h = nullptr;
      h = curl_slist_append(h, "Content-Type: application/x-www-form-urlencoded");
      h = curl_slist_append(h, language.c_str());
      h = curl_slist_append(h, ("Tinaph: " + posts[i].signature).c_str());
      h = curl_slist_append(h, "Expect:");
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
      curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, h);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(posts[i].body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, posts[i].body.c_str());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, sink);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies[i]);
      curl_easy_setopt(e, CURLOPT_TIMEOUT, 20L);
      curl_multi_add_handle(multi, e);
      handles.push_back(e);
      headers.push_back(h);
    }
    int running = 1;
    int failed = 0;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        long status = 0;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        if (msg->data.result != CURLE_OK || status != 200) ++failed;
      }
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 1, nullptr);
    }
    for (size_t i = 0; i < handles.size(); ++i) {
      curl_multi_remove_handle(multi, handles[i]);
      curl_easy_cleanup(handles[i]);
      curl_slist_free_all(headers[i]);
    }
    if (failed > 0) {
      curl_multi_cleanup(multi);
      return state.SkipWithError((std::to_string(failed) + " libcurl posts failed").c_str());
    }
  }
  curl_multi_cleanup(multi);
  state.SetItemsProcessed(state.iterations() * kRequests);
}

BENCHMARK(BM_BareLibcurl)->Unit(benchmark::kMillisecond)->Iterations(kRounds)->UseRealTime();
BENCHMARK(BM_SendMessage)->Unit(benchmark::kMillisecond)->Iterations(kRounds)->UseRealTime();

// Prints the request rates, their ratio and the heap after each round.
void PrintSummary(const benchsupport::SummaryReporter& runs) {
  const double base = runs.Seconds("BM_BareLibcurl"), mine = runs.Seconds("BM_SendMessage");
  if (base > 0 && mine > 0)
    std::printf("requests per second: SendMessage %.0f, bare libcurl %.0f; SendMessage / libcurl ratio %.3f\n",
                kRequests / mine, kRequests / base, base / mine);
  if (!RigSlot()) return;
  const auto& heap = RigSlot()->heapAfterRound;
  if (heap.empty()) return;
  std::printf("heap in use with %d requests in flight (kB):", kRequests);
  for (size_t h : RigSlot()->heapInFlight) std::printf(" %.0f", static_cast<double>(h) / 1024);
  std::printf("\nheap in use after each round of %d finished requests (kB):", kRequests);
  for (size_t h : heap) std::printf(" %.0f", static_cast<double>(h) / 1024);
  std::printf("; growth from the first round %+.0f kB\n",
              (static_cast<double>(heap.back()) - static_cast<double>(heap.front())) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  // 1,000 client and 1,000 server sockets at once.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  benchmark::Initialize(&argc, argv);
  benchsupport::SummaryReporter reporter(PrintSummary);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  RigSlot().reset();
  benchmark::Shutdown();
}
