#pragma once
// Fixtures of the Lua tests: a real lua::State and the log capture that
// reads what it reports. Snippets are full of assert; a failing one fails
// the test and shows the log.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/log.h"
#include "lua/engine_view/ui_script_components.h"
#include "lua/class.h"
#include "support/test_player.h"

namespace luatest {

inline std::string Joined(const engine::LogCapture& log) {
  std::string out;
  for (auto& t : log.texts()) out += t + "\n";
  return out;
}

// expect_error(fn, text): fn fails with a message containing text.
// expect_message(fn, text): ... with exactly that message.
inline constexpr const char* kHelpers = R"(
  function expect_error(fn, text)
    local ok, err = pcall(fn)
    assert(not ok, "expected an error containing: " .. text)
    assert(tostring(err):find(text, 1, true), "unexpected error: " .. tostring(err))
  end
  function expect_message(fn, text)
    local ok, err = pcall(fn)
    assert(not ok and err == text, "unexpected result: " .. tostring(err))
  end
)";

template <class Base>
class LuaFixture : public Base {
 protected:
  // The classes of a state are made from the registered component types.
  explicit LuaFixture(lua::StateOptions options = {}) : lua((lua::RegisterUiScriptMembers(), std::move(options))) {
    lua.DoString(kHelpers, "helpers");
  }

  void Run(std::string_view code) { ASSERT_TRUE(lua.DoString(code, "test")) << Joined(log); }
  int Top() { return lua_gettop(lua.L()); }

  engine::LogCapture log;  // first: outlives the state
  lua::State lua;
};

using LuaTest = LuaFixture<::testing::Test>;
// With a Player on the manual clock, for engine objects.
using LuaPlayerTest = LuaFixture<testsupport::PlayerTest>;

}  // namespace luatest
