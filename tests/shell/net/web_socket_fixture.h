#pragma once
// The channel manager against an in-process TLS channel server: the
// platform profile points channel.address at the server, the development CA
// is trusted, and a Lua state with the real bindings drives the manager the
// way the scripts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "engine/scene_object.h"
#include "framework/facade.h"
#include "framework/framework_lua.h"
#include "lua/engine_view/engine_view.h"
#include "lua/lua_test.h"
#include "sdk/websocket/web_socket.h"
#include "shell/bindings.h"
#include "shell/boot/names.h"
#include "shell/install.h"
#include "shell/net/web_socket_manager.h"
#include "support/platform_fixture.h"
#include "tools/common/channel_server.h"

namespace wstest {
using devtools::ChannelServer;

class WebSocketManagerTest : public testsupport::PlatformTest {
 protected:
  WebSocketManagerTest() {
    sdk::WebSocket::SetPumpWaitMilliseconds(5);
    engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath);
    Reconfigure({"channel.address=" + server->Url()});
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(lua);
    framework::BindFramework(lua);
    shell::BindShell(lua);
    lua.DoString(luatest::kHelpers, "helpers");
  }
  ~WebSocketManagerTest() override {
    if (engine::SceneObject* host = engine::SceneObject::Find("GameManager")) engine::Object::DestroyImmediate(host);
    framework::Facade::Reset();
    sdk::WebSocket::SetPumpWaitMilliseconds(0);
    engine::WebRequest::SetExtraCaFile("");
  }

  // The manager as the registry makes it, started.
  shell::WebSocketManager* AddManager() {
    if (!engine::SceneObject::Find("GameManager")) engine::SceneObject::Create("GameManager");
    manager = framework::Facade::Instance().AddManager<shell::WebSocketManager>(shell::ManagerName::WebSocket);
    Step();
    return manager;
  }

  void Run(std::string_view code) { ASSERT_TRUE(lua.DoString(code, "test")) << luatest::Joined(log); }

  // Frames on a short time step, so that waiting for the network hardly
  // moves the clock (at most 3 seconds); on a slow machine frames go on with
  // the clock still until a real-time deadline.
  bool Pump(const std::function<bool()>& done) { return StepUntilReal(done, 3000, 0.001f); }
  bool PumpUntilLogged(const std::string& line, size_t count = 1) {
    return Pump([&] { return log.Count(line) >= count; });
  }
  bool ServerGot(size_t frames) {
    return server->WaitFor([&] { return server->ReceivedCount() >= frames; });
  }
  // Lets the clock run `seconds` in quarter-second frames (a longer frame
  // would be cut to the engine's maximum frame time).
  void Wait(float seconds) {
    while (seconds > 0) {
      const float dt = std::min(seconds, 0.25f);
      Step(dt);
      seconds -= dt;
    }
  }

  size_t Heartbeats() const {
    size_t n = 0;
    for (const auto& f : server->Received())
      if (f.find("\"cmd\":\"heartbeat\"") != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> Logins() const {
    std::vector<std::string> out;
    for (const auto& f : server->Received())
      if (f.find("\"cmd\":\"login\"") != std::string::npos) out.push_back(f);
    return out;
  }
  // The log lines from the first `first` on (or all).
  std::vector<std::string> LinesFrom(const std::string& first) const {
    auto texts = log.texts();
    auto it = std::find(texts.begin(), texts.end(), first);
    return std::vector<std::string>(it, texts.end());
  }

  engine::LogCapture log;
  std::unique_ptr<devtools::ChannelServer> server = std::make_unique<devtools::ChannelServer>(
      nettest::Certificates().serverCertPath, nettest::Certificates().serverKeyPath);
  shell::WebSocketManager* manager = nullptr;
  lua::State lua;  // closes before the log capture goes
};

}  // namespace wstest
