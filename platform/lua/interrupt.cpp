#include "lua/interrupt.h"

#include <atomic>

#include "lua/detail/core.h"

namespace lua {
namespace detail {
namespace {

std::atomic<Core*> g_running{nullptr};
std::atomic<uint64_t> g_epoch{0};
std::atomic<int> g_calls{0};
static_assert(std::atomic<Core*>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);

void InterruptHook(lua_State* L, lua_Debug*) {
  Core* core = CoreOf(L);
  if (!core || !core->interruptPending) {
    lua_sethook(L, nullptr, 0, 0);  // armed for a call that has ended meanwhile
    return;
  }
  luaL_where(L, 0);  // the function the interpreter is running
  lua_pushstring(L, kInterruptedMessage);
  lua_concat(L, 2);
  lua_error(L);
}

}  // namespace

Core* EnterOutermostCall(Core& core) {
  g_calls.fetch_add(1);
  g_epoch.fetch_add(1);
  return g_running.exchange(&core);
}

void LeaveOutermostCall(Core& core, Core* previous) {
  g_running.store(previous);  // first: a late interrupt no longer finds this call
  if (core.interruptPending) {
    core.interruptPending = 0;
    if (core.L) lua_sethook(core.L, nullptr, 0, 0);
  }
  g_epoch.fetch_add(1);
  g_calls.fetch_sub(1);
}

}  // namespace detail

void InterruptRunningCall() {
  detail::Core* core = detail::g_running.load();
  if (!core || !core->L) return;
  core->interruptPending = 1;
  lua_sethook(core->L, detail::InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

uint64_t CallEpoch() { return detail::g_epoch.load(); }
int CallsRunning() { return detail::g_calls.load(); }

}  // namespace lua
