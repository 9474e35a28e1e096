// Scripts that recurse through native code: each native->Lua entry counts,
// and past the limit the script gets a Lua error "C stack overflow" (logged
// once, like Lua's own "stack overflow") instead of a crashed process.
#include <gtest/gtest.h>

#include <algorithm>

#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

namespace {

class NativeRecursionTest : public luatest::LuaTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);  // its print
    // Calls `f` back at once, the way a manager calls a handed callback.
    lua::StaticClass(lua, "Native")
        .Function("CallBack", [](const lua::Function& f, lua::RestArgs args) { return f.CallWith(args.values); })
        .Function("Depth", [] { return lua::detail::NativeDepth(); });
  }
  // The error lines logged (first line of each).
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& e : log.entries())
      if (e.level == engine::LogLevel::Error) out.push_back(e.text.substr(0, e.text.find('\n')));
    return out;
  }
};

TEST_F(NativeRecursionTest, RecursionThroughNativeCallsEndsInOneLuaError) {
  struct Case {
    const char* name;
    const char* script;    // defines start() and sets `levels` on the way down
    bool oneStack = true;  // a coroutine has a stack of its own, and a traceback
  } cases[] = {
      {"a bound function calling back", "function start() levels = levels + 1; Native.CallBack(start) end"},
      {"a string.gsub replacement", "function start(s) levels = levels + 1; return (('a'):gsub('.', start)) end"},
      {"gsub and a bound function in turn",
       "function start() levels = levels + 1; ('a'):gsub('.', function() Native.CallBack(start) end) end"},
      {"print through a __tostring that prints",
       "t = setmetatable({}, {__tostring = function() levels = levels + 1; print(t) return 'x' end}) "
       "function start() print(t) end"},
      {"coroutine.wrap inside a coroutine", "function start() levels = levels + 1; coroutine.wrap(start)() end", false},
      {"coroutine.resume inside a coroutine",
       "function start() levels = levels + 1; local ok, e = coroutine.resume(coroutine.create(start)) "
       "if not ok then error(e, 0) end end",
       false},
      // The error unwinds every level: the second call of each level never
      // runs (retrying it would take 2^200 calls).
      {"two calls a level", "function start() levels = levels + 1; Native.CallBack(start); Native.CallBack(start) end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Run(std::string("levels = 0 ") + c.script);
    EXPECT_TRUE(lua.CallFunction("start").empty());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << luatest::Joined(log);
    EXPECT_NE(errors[0].find("C stack overflow"), std::string::npos) << errors[0];
    // The traceback is the one taken at the deepest level: it shows the recursion.
    const std::string full = log.entries().back().text;
    if (c.oneStack) {
      EXPECT_GT(std::count(full.begin(), full.end(), '\n'), 15) << full;
    }
    const double levels = lua.GetGlobal("levels").number();
    EXPECT_GE(levels, lua::detail::kMaxNativeDepth / 2);
    EXPECT_LE(levels, lua::detail::kMaxNativeDepth);
    EXPECT_EQ(lua::detail::NativeDepth(), 0);
    EXPECT_EQ(Top(), 0);
  }
  // The state carries on, callbacks included.
  Run("assert(Native.CallBack(function(a) return a + 1 end, 1)[1] == 2)");
}

TEST_F(NativeRecursionTest, AScriptMayCatchTheOverflowAndCarryOn) {
  Run(R"lua(
    local caught
    local function guarded()
      local ok, err = pcall(Native.CallBack, guarded)
      if not ok then caught = err end
      return "back"
    end
    assert(guarded() == "back")
    assert(caught and caught:find("C stack overflow", 1, true), tostring(caught))
    -- nothing is left pending for the next native call
    assert(Native.CallBack(function() return "fine" end)[1] == "fine")
    local s, n = string.gsub("abc", "%w", { a = "x" })
    assert(s == "xbc" and n == 3)
    assert(("abc"):gsub("b", "%0%0") == "abbc")
  )lua");
  EXPECT_TRUE(Errors().empty()) << luatest::Joined(log);
  EXPECT_EQ(lua::detail::NativeDepth(), 0);
}

TEST_F(NativeRecursionTest, AnErrorInsideAReplacementStillLeavesTheCountRight) {
  Run(R"lua(
    for i = 1, 3 * 200 do
      local ok = pcall(string.gsub, "a", ".", function() error("inner") end)
      assert(not ok)
    end
    assert(("a"):gsub(".", "b") == "b")
    assert(Native.Depth() == 1, Native.Depth())  -- the door of this chunk only
  )lua");
  EXPECT_EQ(lua::detail::NativeDepth(), 0);
}

}  // namespace
