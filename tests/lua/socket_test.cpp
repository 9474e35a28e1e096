// LuaSocket inside the state: the preloaded C cores and the Lua modules.
#include <gtest/gtest.h>

#include <chrono>

#include "lua_test.h"

namespace {

class LuaSocketTest : public luatest::LuaTest {
 protected:
  // The option has to be passed at construction, because the base fixture creates the state there
  // and runs its helper script in it at once.
  LuaSocketTest() : luatest::LuaTest(lua::StateOptions{.openLuaSocket = true}) {}
};

TEST_F(LuaSocketTest, RequireSocketGivesTheClock) {
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto r = lua.Execute(R"lua(
    local socket = require "socket"
    assert(type(socket.gettime) == "function")
    assert(socket._VERSION:find("LuaSocket"))
    return socket.gettime()
  )lua");
  // A failed assert in the script leaves no result, so this check must come before `r` is
  // dereferenced.
  ASSERT_TRUE(r) << luatest::Joined(log);
  EXPECT_NEAR((*r)[0].number(), before, 60.0);
}

TEST_F(LuaSocketTest, MimeEncodesBase64) {
  // "ab?" ends in six set bits, value 63, which base64 writes as "/".
  Run(R"lua(
    local mime = require "mime"
    assert(mime.b64("hello") == "aGVsbG8=")
    assert(mime.unb64("aGVsbG8=") == "hello")
    assert((require "mime.core").b64("ab?") == "YWI/")
  )lua");
}

TEST_F(LuaSocketTest, LoopbackConnectionCarriesALine) {
  // Port 0 lets the system pick a free port, which getsockname reads back. One thread is enough,
  // since the listening socket's queue completes the connection before accept is called. The
  // timeouts turn a stall into a failed assert.
  Run(R"lua(
    local socket = require "socket"
    local server = assert(socket.bind("127.0.0.1", 0))
    local _, port = server:getsockname()
    server:settimeout(2)
    local client = assert(socket.connect("127.0.0.1", port))
    client:settimeout(2)
    local peer = assert(server:accept())
    peer:settimeout(2)
    assert(client:send("ping\n"))
    assert(peer:receive("*l") == "ping")
    client:close(); peer:close(); server:close()
  )lua");
}

TEST(LuaSocketOff, NotPreloadedUnlessAsked) {
  // Declared before the state, so the log capture outlives it.
  engine::LogCapture log;
  lua::State lua;
  EXPECT_FALSE(lua.DoString("require 'socket'", "test"));
  EXPECT_TRUE(log.ContainsSubstring("module 'socket' not found")) << luatest::Joined(log);
}

}  // namespace
