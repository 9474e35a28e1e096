// Pushed channel messages per second: from a local TLS channel server through
// the client's thread, the per-frame dispatch and WebSocketManager::OnMessage
// to a Lua callback, against reading the same frames alone (the JSON path
// response/data/msg) in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/summary_reporter.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_frame_services.h"
#include "lua/state.h"
#include "sdk/websocket/web_socket.h"
#include "shell/net/web_socket_manager.h"
#include "tools/common/channel_server.h"
#include "tools/common/dev_certificates.h"

namespace {

constexpr int kBatch = 1000;  // frames per iteration

std::vector<std::string> MakeFrames() {
  std::vector<std::string> frames;
  for (int i = 0; i < kBatch; ++i)
    frames.push_back(R"({"seq":"1767225600000-)" + std::to_string(100000 + i) +
                     R"(","response":{"code":0,"data":{"type":"jackpot","msg":"Player )" + std::to_string(i) +
                     R"( won 25000 coins on Golden Reels!","time":1767225600}}})");
  return frames;
}

// One channel for the whole run: server, Player, manager and Lua state.
struct Channel {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wsbench-" + std::to_string(::getpid()));
  devtools::DevCertificates certs;
  std::unique_ptr<devtools::ChannelServer> server;
  std::unique_ptr<engine::Player> player;
  lua::State lua;
  shell::WebSocketManager* manager = nullptr;
  std::vector<std::string> frames = MakeFrames();
  bool ready = false;

  Channel() {
    std::string error;
    auto made = devtools::MakeDevCertificates(dir.string(), &error);
    if (!made) {
      std::fprintf(stderr, "bench_web_socket: %s\n", error.c_str());
      return;
    }
    certs = *made;
    // Info is off, as in a quiet production run: the per-message line is not built.
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    engine::WebRequest::SetExtraCaFile(certs.caCertPath);
    sdk::WebSocket::SetPumpWaitMilliseconds(1);
    server = std::make_unique<devtools::ChannelServer>(certs.serverCertPath, certs.serverKeyPath);
    player = std::make_unique<engine::Player>(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    manager = engine::SceneObject::Create("GameManager")->AddComponent<shell::WebSocketManager>();
    manager->address = server->Url();
    lua.DoString("count = 0 function onMessage(text) count = count + 1 end", "bench");
    manager->subscribeCallback = lua.GetFunction("onMessage");
    player->Step(0.001f);
    manager->subscribeToChannel("bench-room");
    for (int i = 0; i < 20000 && !ready; ++i) {
      player->Step(0.001f);
      ready = manager->websocket && manager->websocket->State() == sdk::WebSocketState::Open;
    }
    if (!ready) std::fprintf(stderr, "bench_web_socket: the channel did not open\n");
  }
  ~Channel() {
    if (player) player->Shutdown();
    player.reset();
    server.reset();
    engine::WebRequest::SetExtraCaFile("");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  double Count() { return lua.GetGlobal("count").number(); }
};

std::unique_ptr<Channel> g_channel;  // made by the first benchmark that needs it, gone before exit

Channel& TheChannel() {
  if (!g_channel) g_channel = std::make_unique<Channel>();
  return *g_channel;
}

void BM_ReadFramesAlone(benchmark::State& state) {
  const auto frames = MakeFrames();
  for (auto _ : state)
    for (const auto& f : frames) benchmark::DoNotOptimize(shell::WebSocketManager::ReadPushedMessage(f));
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ChannelToLuaCallback(benchmark::State& state) {
  Channel& channel = TheChannel();
  if (!channel.ready) {
    state.SkipWithError("the channel did not open");
    return;
  }
  for (auto _ : state) {
    const double target = channel.Count() + kBatch;
    channel.server->PushMany(channel.frames);
    int frames = 0;
    while (channel.Count() < target && frames++ < 200000) channel.player->Step(0.001f);
    if (channel.Count() < target) {
      state.SkipWithError("messages went missing");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_ReadFramesAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Real time: the messages cross threads and the network.
BENCHMARK(BM_ChannelToLuaCallback)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Prints the channel's message rate over the rate of reading alone,
// measured in this same run.
void PrintSummary(const benchsupport::SummaryReporter& runs) {
  const double base = runs.Seconds("BM_ReadFramesAlone"), mine = runs.Seconds("BM_ChannelToLuaCallback");
  if (base > 0 && mine > 0)
    std::printf("channel-to-Lua / read-alone message rate: %.3f (%.0f vs %.0f messages per second)\n", base / mine,
                kBatch / mine, kBatch / base);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::SummaryReporter reporter(PrintSummary);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_channel.reset();
  benchmark::Shutdown();
}
