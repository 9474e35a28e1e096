#include "lua/engine_view/automation_script.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lua/detail/core.h"
#include "lua/state.h"

namespace lua {
namespace {

// "name:12: ..." already says where it comes from.
bool HasPosition(const std::string& message) {
  const size_t colon = message.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  size_t i = colon + 1;
  const size_t digits = i;
  while (i < message.size() && std::isdigit(static_cast<unsigned char>(message[i]))) ++i;
  return i > digits && i < message.size() && message[i] == ':';
}

int running = 0;

}  // namespace

int AutomationScript::RunningCount() { return running; }

AutomationScript::~AutomationScript() { Ended(); }

void AutomationScript::Ended() {
  // The end of the script and the destructor both come here; counted_ lets only the first of them
  // decrement.
  if (counted_) --running;
  counted_ = false;
}

AutomationScript::AutomationScript(State& state, std::string path)
    : core_(state.core().shared_from_this()), path_(std::move(path)) {
  lua_State* L = state.isOpen() ? state.L() : nullptr;
  if (!L) {
    Fail(nullptr, path_ + ": the Lua state is closed");
    return;
  }
  // An empty file is a script that does nothing; a folder cannot be read.
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path_, ec)) in.open(path_, std::ios::binary);
  std::string code;
  if (in) code.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    Fail(nullptr, path_ + ": cannot be read");
    return;
  }
  lua_State* co = lua_newthread(L);
  thread_ = Reference::FromStack(L, -1);
  lua_pop(L, 1);
  const std::string chunk = "@" + path_;
  if (luaL_loadbuffer(co, code.data(), code.size(), chunk.c_str()) != 0) {
    const char* message = lua_tostring(co, -1);
    Fail(nullptr, message ? message : path_ + ": does not compile");
    return;
  }
  counted_ = true;
  ++running;
}

AutomationScript::Status AutomationScript::Resume() {
  if (status_ != Status::Running) return status_;
  if (!core_->alive() || !thread_.valid()) {
    Fail(nullptr, path_ + ": the Lua state was closed");
    return status_;
  }
  lua_State* L = core_->L;
  thread_.Push(L);
  lua_State* co = lua_tothread(L, -1);
  lua_pop(L, 1);
  int rc;
  {
    detail::CallScope scope(*core_);
    rc = lua_resume(co, 0);
  }
  // The script may have destroyed what owns the state: it closed when the
  // call returned, and `co` went with it.
  if (!core_->alive()) {
    Fail(nullptr, path_ + ": the Lua state was closed");
    return status_;
  }
  if (rc == LUA_YIELD) {
    lua_settop(co, 0);
    return status_;
  }
  if (rc == 0) {
    status_ = Status::Finished;
    Ended();
    lua_settop(co, 0);
    thread_.Dispose();
    return status_;
  }
  const char* message = lua_tostring(co, -1);
  Fail(co, message ? message : "error object is not a string");
  return status_;
}

// An assert's message has no position: it gets the line of the script's
// frame that raised it.
void AutomationScript::Fail(lua_State* co, std::string message) {
  status_ = Status::Failed;
  Ended();
  if (co && !HasPosition(message)) {
    lua_Debug ar;
    // C functions such as assert report no current line, so the walk goes on to the nearest Lua
    // frame.
    for (int level = 0; lua_getstack(co, level, &ar); ++level) {
      lua_getinfo(co, "Sl", &ar);
      if (ar.currentline > 0) {
        // The whole file name: short_src cuts long paths.
        const std::string file = ar.source && ar.source[0] == '@' ? ar.source + 1 : ar.short_src;
        message = file + ":" + std::to_string(ar.currentline) + ": " + message;
        break;
      }
    }
  }
  failure_ = std::move(message);
  // Comes last because the walk above still needs the coroutine this reference keeps alive.
  thread_.Dispose();
}

}  // namespace lua
