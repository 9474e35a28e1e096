#pragma once
// The shell on a Player with the real clock, its platform configured from
// the bench settings in a temporary folder and the development server on
// loopback as its API and graphics host: what the network benchmarks share.
// Check `server` (null, with `error`, when it could not start).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/bench_settings.h"
#include "engine/assets/package.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/net/web_request.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_frame_services.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"
#include "tools/devserver/dev_server.h"

namespace benchsupport {

struct ShellRig {
  std::filesystem::path dir;
  std::unique_ptr<devtools::DevServer> server;
  std::unique_ptr<engine::Player> player;
  std::string error;

  // `name` names the temporary folder; `options` come without the signing,
  // which is taken from the bench settings.
  ShellRig(const std::string& name, devtools::DevServerOptions options) {
    dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "package");
    options.signing = devtools::SigningFromSettings(engine::Settings::Parse(BenchSettings(), "bench"));
    server = devtools::DevServer::Start(std::move(options), &error);
    if (!server) return;
    const std::string settings = BenchSettings(server->url() + "/vesperhold");
    std::ofstream(dir / "package/settings.json") << settings;
    engine::Package::SetCurrent(engine::Package::Open((dir / "package").string(), nullptr));
    engine::Platform::Configure(engine::Settings::Parse(settings, "bench"),
                                {(dir / "package").string(), (dir / "data").string(), (dir / "cache").string()});
    engine::WebRequest::SetExtraCaFile(server->caFile());
    engine::WebRequest::SetPumpWaitMilliseconds(1);
    player = std::make_unique<engine::Player>(std::make_unique<engine::RealClock>(), engine::UiFrameServices());
    shell::Install();
    engine::SceneObject::Create("GameManager");
  }

  ~ShellRig() {
    if (player) player->Shutdown();
    player.reset();
    shell::Uninstall();
    shell::VHConst::Reset();
    if (server) server->Stop();
    engine::WebRequest::SetExtraCaFile("");
    engine::Platform::Shutdown();
    engine::Package::SetCurrent(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ShellRig(const ShellRig&) = delete;
  ShellRig& operator=(const ShellRig&) = delete;
};

// A benchmark's one rig, made on first use; main resets the slot before the
// statics go.
template <class Rig>
std::unique_ptr<Rig>& RigSlot() {
  static std::unique_ptr<Rig> rig;
  return rig;
}
template <class Rig>
Rig& TheRig() {
  if (!RigSlot<Rig>()) RigSlot<Rig>() = std::make_unique<Rig>();
  return *RigSlot<Rig>();
}

}  // namespace benchsupport
