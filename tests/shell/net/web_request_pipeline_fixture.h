#pragma once
// The request pipeline against the development server on 127.0.0.1: the
// shell's script face in the Lua manager's state, a "WebRequest" script
// module that records every call it gets (with the frame), a
// WebRequestManager registered under its name, and answers a test can hold
// until it releases them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "lua/lua_test.h"
#include "sdk/firebase_messaging.h"
#include "sdk/main_thread.h"
#include "sdk/play_games.h"
#include "shell/boot/names.h"
#include "shell/i18n/localization_system.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"
#include "shell/services/firebase_manager.h"
#include "shell/services/service_actions.h"
#include "support/platform_fixture.h"
#include "tools/devserver/dev_server.h"

namespace pipelinetest {

// What the script module saw: "response" or "error", in call order.
struct Call {
  std::string kind;
  std::string action;
  std::string data;
  int64_t frame = 0;
  bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.kind << ", " << c.action << ", \"" << c.data << "\", frame " << c.frame << "}";
}

// Records into the global `calls`; "Start" and "Unload" as kinds too.
inline constexpr const char* kWebRequestModule = R"lua(
  calls = {}
  WebRequest = {}
  local function record(kind, action, data)
    table.insert(calls, {kind = kind, action = action or "", data = data or "", frame = Time.frameCount})
  end
  function WebRequest.Start() record("start") end
  function WebRequest.Unload() record("unload") end
  function WebRequest.OnWebResponse(action, data) record("response", action, data) end
  function WebRequest.OnWebError(action, message) record("error", action, message) end
  function WebRequest.Echo(a, b) return a .. b, 2 end
)lua";

class PipelineTest : public testsupport::PlatformTest {
 protected:
  PipelineTest() {
    Forget();
    shell::Install();
    engine::WebRequest::SetPumpWaitMilliseconds(5);

    devtools::DevServerOptions options;
    options.signing = devtools::SigningFromSettings(engine::Settings::Parse(testsupport::kTestSettings, "test"));
    options.fixtures.SetDefault({200, "ok {{action}}"});
    options.onRequest = [this](const devtools::RecordedRequest& rec) { HoldIfAsked(rec.action); };
    std::string error;
    server = devtools::DevServer::Start(std::move(options), &error);
    if (!server) {
      ADD_FAILURE() << error;
      return;
    }
    engine::WebRequest::SetExtraCaFile(server->caFile());
    UseSettings({});

    engine::SceneObject::Create("GameManager");
    auto& facade = framework::Facade::Instance();
    facade.RegisterCommand<shell::WebCommand>(shell::NotiConst::DISPATCH_MESSAGE);
    luaManager = facade.AddManager<framework::LuaManager>(shell::ManagerName::Lua);
    manager = facade.AddManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
    Lua(luatest::kHelpers);
    Lua(kWebRequestModule);
  }

  ~PipelineTest() override {
    OpenAllGates();
    player().Shutdown();
    if (server) server->Stop();
    shell::Uninstall();
    Forget();
    engine::WebRequest::SetExtraCaFile("");
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }

  static void Forget() {
    shell::VHConst::Reset();
    shell::LocalizationSystem::ResetForTests();
    shell::WebRequestManager::DropPendingEvents();
    shell::FirebaseManager::ResetForTests();
    shell::SetServiceActionSender(nullptr);
    sdk::FirebaseMessaging::Reset();
    sdk::PlayGamesPlatform::Reset();
    sdk::DropPostedCalls();
    engine::Application::ClearOpenedURLs();
  }

  // The test settings with the API on the development server, plus `extra`.
  void UseSettings(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "servers.prod_url=" + server->url() + "/vesperhold");
    Reconfigure(extra);
    shell::VHConst::Reset();
  }
  std::string MainUrl() const { return server->url() + "/vesperhold/responder_ios.php"; }

  void Lua(std::string_view code) { ASSERT_TRUE(luaManager->state()->DoString(code, "test")) << luatest::Joined(log); }

  std::vector<Call> Calls() {
    std::vector<Call> out;
    lua::Table calls = luaManager->state()->GetTable("calls");
    for (const auto& v : calls.SequencePart()) {
      const lua::Table& t = v.table();
      out.push_back(
          {t.Get("kind").string(), t.Get("action").string(), t.Get("data").string(), t.Get("frame").integer()});
    }
    return out;
  }
  std::vector<Call> CallsOf(const std::string& kind) {
    std::vector<Call> out;
    for (auto& c : Calls())
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  // Callbacks of the two kinds the pipeline makes per request.
  std::vector<Call> Answers() {
    std::vector<Call> out;
    for (auto& c : Calls())
      if (c.kind == "response" || c.kind == "error") out.push_back(c);
    return out;
  }

  // The server keeps the answer to `action` until Release(action).
  void Hold(const std::string& action) {
    std::lock_guard lock(gatesMutex_);
    gates_[action] = std::make_shared<nettest::Gate>();
  }
  void Release(const std::string& action) {
    if (auto gate = GateOf(action)) gate->Open();
  }
  // Pumps (clock nearly still) until the server has the held request.
  bool WaitHeld(const std::string& action) {
    auto gate = GateOf(action);
    return gate && StepUntil([&] { return gate->entered(); }, 3000, 0.0001f);
  }

  // Pumps until `n` requests are done (the manager's scan may be paused).
  bool WaitDone(size_t n, float dt = 1.f / 60.f) {
    return StepUntil(
        [&] {
          size_t done = 0;
          for (auto& r : manager->CurrentRequestList()) done += r.request->isDone() ? 1 : 0;
          return done >= n;
        },
        3000, dt);
  }
  // Pumps until nothing is in flight and nothing waits for dispatch.
  bool WaitIdle() {
    return StepUntil(
        [&] { return manager->CurrentRequestList().empty() && shell::WebRequestManager::PendingEventCount() == 0; });
  }
  // Pumps until the server has answered (or recorded) `n` requests.
  bool WaitServed(size_t n) {
    return StepUntil([&] { return server->requests().size() >= n; });
  }

  // Runs the next frame without the manager's per-frame step.
  void PauseScan() { manager->SetEnabled(false); }
  void ResumeScan() { manager->SetEnabled(true); }
  int64_t NextFrame() const { return engine::Time::frameCount() + 1; }

  std::vector<devtools::RecordedRequest> ApiRequests() const { return server->requests(); }

  engine::LogCapture log;  // first: outlives everything that logs
  std::unique_ptr<devtools::DevServer> server;
  framework::LuaManager* luaManager = nullptr;
  shell::WebRequestManager* manager = nullptr;

 private:
  std::shared_ptr<nettest::Gate> GateOf(const std::string& action) {
    std::lock_guard lock(gatesMutex_);
    auto it = gates_.find(action);
    return it == gates_.end() ? nullptr : it->second;
  }
  void HoldIfAsked(const std::string& action) {
    if (auto gate = GateOf(action)) gate->Pass();
  }
  void OpenAllGates() {
    std::lock_guard lock(gatesMutex_);
    for (auto& [action, gate] : gates_) gate->Open();
  }

  std::mutex gatesMutex_;
  std::map<std::string, std::shared_ptr<nettest::Gate>> gates_;
};

}  // namespace pipelinetest
