// lua::State: named calls, errors through the door, scripts on the search
// path, closing.
#include <gtest/gtest.h>

#include "lua_test.h"

using lua::Value;
using luatest::LuaTest;

namespace {

TEST_F(LuaTest, CallFunctionResolvesDottedNamesAndReturnsEveryResult) {
  Run(R"lua(
    Game = { Logic = { Deep = function(a, b) return a + b, "sum", true, nil end } }
    function Plain(s) return s .. "!" end
  )lua");
  // The name is resolved table by table: Game, then Logic, then Deep. 2 + 3.5 gives 5.5, and the
  // nil at the end still counts, so four results come back and not three.
  auto deep = lua.CallFunction("Game.Logic.Deep", 2, 3.5);
  ASSERT_EQ(deep.size(), 4u);
  EXPECT_EQ(deep[0].number(), 5.5);
  EXPECT_EQ(deep[1].string(), "sum");
  EXPECT_TRUE(deep[2].boolean());
  EXPECT_TRUE(deep[3].isNil());

  auto plain = lua.CallFunction("Plain", std::string("hi"));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].string(), "hi!");
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaTest, CallFunctionWithPassesAValueArray) {
  // select('#', ...) counts nils too. For "a", nil, 7 it returns 3, followed by the three
  // arguments, which makes four results.
  Run("function Count(...) return select('#', ...), ... end");
  std::vector<Value> args;
  args.emplace_back("a");
  // nullptr stands for Lua's nil; placed in the middle, it shows that the arguments after it are
  // not cut off.
  args.emplace_back(nullptr);
  args.emplace_back(7);
  auto r = lua.CallFunctionWith("Count", args);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].number(), 3);
  EXPECT_EQ(r[1].string(), "a");
  EXPECT_TRUE(r[2].isNil());
  EXPECT_EQ(r[3].number(), 7);
}

TEST_F(LuaTest, MissingFunctionIsLoggedOnceAndCallsNothing) {
  Run("Game = { calls = 0, Other = function() Game.calls = Game.calls + 1 end }; NotAFunction = 5");
  // "Game.calls.deeper" tries to go through a number and is reported as missing, with no indexing
  // error. "NotAFunction" does exist, so its message names the type found.
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"Game.OnInitOK", "Lua function 'Game.OnInitOK' does not exist"},
      {"Missing.Func", "Lua function 'Missing.Func' does not exist"},
      {"Game.calls.deeper", "Lua function 'Game.calls.deeper' does not exist"},
      {"NotAFunction", "Lua value 'NotAFunction' is a number, not a function"},
  };
  for (auto& c : cases) {
    // The log is compared as a whole list, so each case has to start from an empty one.
    log.Clear();
    EXPECT_TRUE(lua.CallFunction(c.name).empty()) << c.name;
    EXPECT_EQ(log.texts(), std::vector<std::string>{c.line}) << c.name;
    EXPECT_EQ(log.entries().front().level, engine::LogLevel::Warning);
  }
  // Game.Other would have raised this count; 0 shows that no neighbouring function was called in
  // place of the missing one.
  EXPECT_EQ(lua.GetGlobal("Game.calls").number(), 0);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaTest, RuntimeErrorIsLoggedWithTracebackAndTheStateGoesOn) {
  Run(R"lua(
    local function inner() error("boom") end
    function Fails() inner() end
    function Works() return 1 end
  )lua");
  EXPECT_TRUE(lua.CallFunction("Fails").empty());
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, engine::LogLevel::Error);
  EXPECT_NE(entries[0].text.find("test:2: boom"), std::string::npos) << entries[0].text;
  EXPECT_NE(entries[0].text.find("stack traceback:"), std::string::npos) << entries[0].text;
  EXPECT_NE(entries[0].text.find("test:2: in function 'inner'"), std::string::npos) << entries[0].text;
  // A failed call must leave both the state usable and the stack empty.
  ASSERT_EQ(lua.CallFunction("Works").size(), 1u);
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaTest, ErrorObjectsThatAreNotTextAreDescribed) {
  // A table carries no message text, so the logged line has to describe its type instead.
  Run("function Throws() error({ code = 1 }) end");
  lua.CallFunction("Throws");
  EXPECT_TRUE(log.ContainsSubstring("(error object is a table value)")) << luatest::Joined(log);
}

TEST_F(LuaTest, GuardedGlobalTableMakesMissingNamesAnErrorNotACrash) {
  // Reading a missing global now raises an error itself. Raised outside a protected call, it would
  // make Lua abort the process, so the lookup of the name needs protection as well as the call.
  Run(R"lua(
    setmetatable(_G, { __index = function(_, k) error("undeclared global '" .. k .. "'", 2) end })
  )lua");
  EXPECT_TRUE(lua.CallFunction("Nope.Func").empty());
  EXPECT_TRUE(log.ContainsSubstring("undeclared global 'Nope'")) << luatest::Joined(log);
  // GetFunction looks names up too and has to turn the same error into an invalid function.
  EXPECT_FALSE(lua.GetFunction("Nope").valid());
  EXPECT_EQ(Top(), 0);
}

TEST_F(LuaTest, ExecuteReturnsTheChunkResultsAndNamesTheChunkInErrors) {
  auto r = lua.Execute("return 1 + 1, 'x'");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].number(), 2);

  // This chunk fails while it is compiled, the next one while it runs; both messages must carry
  // the chunk name that was passed in.
  EXPECT_FALSE(lua.Execute("local x = = 1", "broken"));
  EXPECT_TRUE(log.ContainsSubstring("broken:1:")) << luatest::Joined(log);
  EXPECT_FALSE(lua.DoString("error('late')", "runner"));
  EXPECT_TRUE(log.ContainsSubstring("runner:1: late")) << luatest::Joined(log);
}

TEST_F(LuaTest, SourceTextOnlyForDoString) {
  // string.dump returns a function in precompiled form. It comes back to C++ as an ordinary string
  // value and is then offered to DoString, which loads source text only.
  auto bytecode = lua.Execute("return string.dump(function() return 1 end)");
  ASSERT_TRUE(bytecode && bytecode->size() == 1);
  EXPECT_FALSE(lua.DoString((*bytecode)[0].string(), "dumped"));
  EXPECT_TRUE(log.ContainsSubstring("attempt to load chunk with wrong mode")) << luatest::Joined(log);
}

TEST_F(LuaTest, SetAndGetGlobals) {
  lua.SetGlobal("answer", 42);
  lua.SetGlobal("name", std::string("x"));
  Run("assert(answer == 42 and name == 'x')");
  EXPECT_EQ(lua.GetGlobal("answer").number(), 42);
  // Reading through missing tables gives nil without a log line, while CallFunction warns about a
  // missing name.
  EXPECT_TRUE(lua.GetGlobal("nothing.at.all").isNil());
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(LuaTest, NativeModulesAreNotSearchedOnDisk) {
  // "./?" in the path would make require look in the working directory. The `true` turns off
  // pattern matching, in which "." and "?" have special meanings.
  Run(R"lua(
    assert(package.cpath == "")
    assert(not package.path:find("./?", 1, true))
  )lua");
}

// Two temporary folders form the search path, `first` ahead of `second`, so a script present in
// both is taken from `first`.
class ScriptFolders : public LuaTest {
 protected:
  testsupport::TempDir first, second;
  void SetUp() override { lua.SetSearchPath({first.str(), second.str()}); }
};

TEST_F(ScriptFolders, DoFileSearchesTheFoldersInOrder) {
  // The mark comes before the first token and has to be skipped for the chunk to compile. The
  // literal is split because the "f" of "from" is a hex digit and would be read as part of the
  // last escape.
  second.Write("Main.lua",
               "\xef\xbb\xbf"
               "from = 'second'");  // editors may write a BOM
  second.Write("Logic/Game.lua", "Game = { loaded = true }");
  first.Write("Logic/WebRequest.lua", "WebRequest = { from = 'first' }");
  second.Write("Logic/WebRequest.lua", "WebRequest = { from = 'second' }");

  EXPECT_TRUE(lua.DoFile("Main"));
  EXPECT_TRUE(lua.DoFile("Logic/Game"));
  // The extension may be given or left out. This script lies in both folders, and the copy in
  // `first` has to win.
  EXPECT_TRUE(lua.DoFile("Logic/WebRequest.lua"));
  Run("assert(from == 'second' and Game.loaded and WebRequest.from == 'first')");
  EXPECT_EQ(lua.FindScript("Main"), (second.path() / "Main.lua").string());
  EXPECT_TRUE(log.texts().empty()) << luatest::Joined(log);
}

TEST_F(ScriptFolders, RequireUsesTheSamePath) {
  second.Write("Common/util.lua", "return { twice = function(x) return 2 * x end }");
  // require turns the dot into a folder separator, so 'Common.util' is found as Common/util.lua.
  Run("local u = require 'Common.util'; assert(u.twice(4) == 8)");
}

TEST_F(ScriptFolders, MissingBrokenAndEscapingScriptsAreLogged) {
  first.Write("Broken.lua", "function (");
  first.Write("Throws.lua", "error('at load')");
  // The file really exists beside the search folders, so the names refused below could reach a
  // script if they were followed.
  second.Write("../outside.lua", "escaped = true");

  EXPECT_FALSE(lua.DoFile("Nothing"));
  EXPECT_TRUE(log.Contains("Lua script 'Nothing' not found in the search path " + first.str() + ", " + second.str()))
      << luatest::Joined(log);
  EXPECT_FALSE(lua.DoFile("Broken"));
  EXPECT_TRUE(log.ContainsSubstring("Broken.lua:1:")) << luatest::Joined(log);
  EXPECT_FALSE(lua.DoFile("Throws"));
  EXPECT_TRUE(log.ContainsSubstring("Throws.lua:1: at load")) << luatest::Joined(log);
  for (const char* bad : {"../outside", "/etc/passwd", "Logic/../../outside"}) {
    log.Clear();
    EXPECT_FALSE(lua.DoFile(bad));
    // The exact list shows that such a name is turned down before the search: no "not found" line
    // is logged with it.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Lua script name '" + std::string(bad) +
                                                    "' must be a relative path inside the search path"});
  }
  Run("assert(escaped == nil)");
}

TEST_F(LuaTest, ClosedStateDoesNothing) {
  Run("function F() return 1 end");
  // From here on each call must check for the closed state, as L() is null. Calls return empty
  // results or false, and references no longer count as live.
  lua.Close();
  EXPECT_FALSE(lua.isOpen());
  EXPECT_EQ(lua.L(), nullptr);
  EXPECT_TRUE(lua.CallFunction("F").empty());
  EXPECT_FALSE(lua.DoString("x = 1"));
  EXPECT_FALSE(lua.GetFunction("F").valid());
  EXPECT_EQ(lua.liveReferences(), 0);
  lua.Close();  // twice is fine
}

}  // namespace
