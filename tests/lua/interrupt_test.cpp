// Interrupting a script that does not return: the hook raises in the call
// that was running, however the script loops, and only in that call.
#include "lua/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

#include "lua_test.h"

namespace {

extern "C" void InterruptOnSignal(int) { lua::InterruptRunningCall(); }

class InterruptTest : public luatest::LuaTest {
 protected:
  void SetUp() override {
    lua::StaticClass(lua, "Stop")
        .Function("Now", [] { lua::InterruptRunningCall(); })
        // As the shell's stop path does it: a signal handler on this thread.
        .Function("BySignal", [] { std::raise(SIGUSR1); })
        .Function("Calls", [] { return lua::CallsRunning(); });
    struct sigaction sa {};
    sa.sa_handler = InterruptOnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, &previous_);
  }
  void TearDown() override { sigaction(SIGUSR1, &previous_, nullptr); }

  struct sigaction previous_ {};
};

TEST_F(InterruptTest, ALoopThatNeverReturnsIsInterrupted) {
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"plain loop", "jit.off() local n = 0 Stop.Now() while true do n = n + 1 end"},
      {"by a signal", "jit.off() local n = 0 Stop.BySignal() while true do n = n + 1 end"},
      // Interrupted inside the pcall, and again in the loop around it.
      {"a loop that catches every error",
       "jit.off() while true do pcall(function() Stop.Now() while true do end end) end"},
      {"inside a callback of a native call",
       "jit.off() while true do ('a'):gsub('.', function() Stop.Now() while true do end end) end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    EXPECT_FALSE(lua.DoString(c.script, "stuck"));
    ASSERT_EQ(log.entries().size(), 1u) << luatest::Joined(log);
    const std::string text = log.entries()[0].text;
    EXPECT_EQ(text.rfind(std::string("stuck:1: ") + lua::kInterruptedMessage + "\nstack traceback:", 0), 0u) << text;
    // The next call is not interrupted.
    Run("jit.on() local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)");
  }
}

TEST_F(InterruptTest, NothingRunningMeansNothingToInterrupt) {
  lua::InterruptRunningCall();
  Run("local n = 0 for i = 1, 100 do n = n + 1 end assert(n == 100)");
  EXPECT_TRUE(log.entries().empty()) << luatest::Joined(log);
}

TEST_F(InterruptTest, TheCallCountAndEpochTellARunningCallFromProgress) {
  EXPECT_EQ(lua::CallsRunning(), 0);
  const uint64_t before = lua::CallEpoch();
  Run("assert(Stop.Calls() == 1)");
  Run("local f = function() return Stop.Calls() end assert(f() == 1)");
  EXPECT_EQ(lua::CallEpoch(), before + 4);  // each outermost call begins and ends
  EXPECT_EQ(lua::CallsRunning(), 0);
}

}  // namespace
