// A frame the channel server pushes, down the whole path: the manager's
// OnMessage (UTF-8 decoding, the log line, reading "msg") and the scripts'
// callback, which must receive exactly the text the reader found.
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/utf8.h"
#include "framework/facade.h"
#include "lua/state.h"
#include "sdk/pubsub/message_crypto.h"
#include "shell/boot/names.h"
#include "shell/net/web_socket_manager.h"
#include "support/fuzz_support.h"
#include "support/script_host.h"

namespace {
shell::WebSocketManager* Manager() {
  static shell::WebSocketManager* manager = [] {
    fuzz::ScriptHost& host = fuzz::Scripts();
    engine::SceneObject::Create("GameManager");
    auto* m = framework::Facade::Instance().AddManager<shell::WebSocketManager>(shell::ManagerName::WebSocket);
    if (!host.lua->DoString("Managers.GetWebSocketManager().subscribeCallback = function(text) "
                            "received = received + 1 last = text end",
                            "fuzz"))
      fuzz::Fail("cannot set the callback");
    return m;
  }();
  return manager;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  shell::WebSocketManager* manager = Manager();
  lua::State& lua = *fuzz::Scripts().lua;
  if (!lua.DoString("received = 0 last = nil", "fuzz")) fuzz::Fail("cannot reset the script side");

  const std::vector<uint8_t> frame(data, data + size);
  manager->OnMessage(frame);

  const auto got = lua.Execute("return received, last", "fuzz");
  if (!got || got->size() != 2) fuzz::Fail("cannot read the script side");
  const int64_t calls = (*got)[0].integer();
  if (calls > 1) fuzz::Fail("one frame ran the callback more than once");
  // Bytes that are not UTF-8 are repaired before reading, so only a valid
  // frame says exactly what must arrive.
  const std::string raw(frame.begin(), frame.end());
  if (engine::utf8::IsValid(raw)) {
    const auto expected = shell::WebSocketManager::ReadPushedMessage(raw);
    if (expected.has_value() != (calls == 1) || (expected && (*got)[1].string() != *expected))
      fuzz::Fail("the callback did not receive exactly the frame's message");
  }
  fuzz::CheckLogLines();
  return 0;
}
