// Function and Table references: calls, release, enumeration order, text
// forms, the live-reference count and a state closed before its references.
#include <gtest/gtest.h>

#include "lua_test.h"

using lua::Function;
using lua::Table;
using lua::Value;
using luatest::LuaTest;

namespace {

// Follows one reference from creation to release. Handler counts its calls in a global, so the
// second result of 1 shows that it ran exactly once.
TEST_F(LuaTest, HeldFunctionOutlivesItsGlobalAndIsReleased) {
  Run("function Handler(a, b) calls = (calls or 0) + 1; return a .. b, calls end");
  Function f = lua.GetFunction("Handler");
  ASSERT_TRUE(f.valid());
  EXPECT_EQ(lua.liveReferences(), 1);

  // With the global gone and a collection run, only the held reference keeps the function alive.
  Run("Handler = nil; collectgarbage()");
  auto r = f.Call("x", "y");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].string(), "xy");
  EXPECT_EQ(r[1].number(), 1);

  // A move hands the reference over without making a second one, so the live count stays at 1
  // until Dispose brings it to 0.
  Function moved = std::move(f);
  EXPECT_FALSE(f.valid());  // NOLINT: moved-from is empty by contract
  EXPECT_EQ(lua.liveReferences(), 1);
  moved.Dispose();
  EXPECT_FALSE(moved.valid());
  EXPECT_TRUE(moved.Call().empty());
  EXPECT_EQ(lua.liveReferences(), 0);
  EXPECT_EQ(Top(), 0);
}

// TryCall separates two outcomes that both carry no values: no result at all when the function
// raised an error, and an empty list when it ran and returned nothing. The "test:1:" prefix comes
// from the chunk name that Run passes.
TEST_F(LuaTest, FunctionErrorsAreLoggedAndToldApart) {
  Run("function Bad() error('nope') end; function Empty() end");
  EXPECT_FALSE(lua.GetFunction("Bad").TryCall().has_value());
  EXPECT_TRUE(log.ContainsSubstring("test:1: nope")) << luatest::Joined(log);
  auto empty = lua.GetFunction("Empty").TryCall();
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST_F(LuaTest, TableGetSetHasLength) {
  Table t = lua.NewTable();
  t.Set("name", std::string("panel"));
  t.Set(1, 10);
  t.Set(2, true);
  t.Set("nested", lua.NewTable());
  EXPECT_EQ(t.Get("name").string(), "panel");
  EXPECT_EQ(t.Get(1).number(), 10);
  EXPECT_TRUE(t.Get(2).boolean());
  EXPECT_EQ(t.Get("nested").type(), Value::Type::Table);
  EXPECT_TRUE(t.Has("name"));
  EXPECT_FALSE(t.Has("other"));
  // Only the keys 1 and 2 count towards the length; "name" and "nested" do not.
  EXPECT_EQ(t.Length(), 2u);
  EXPECT_THROW(t.Set(lua::Nil{}, 1), std::invalid_argument);

  lua.SetGlobal("t", t);
  Run("assert(t.name == 'panel' and t[1] == 10 and type(t.nested) == 'table')");
  // Nothing may be left on the Lua stack by the table calls above, or later calls on this state
  // would pile up on it.
  EXPECT_EQ(Top(), 0);
}

// Both metamethods raise an error, so a Get or Set that honoured them would log something. Instead
// the missing key reads as nil and the new key is stored.
TEST_F(LuaTest, TableReadsAreRawSoMetatablesDoNotInterfere) {
  Run(R"lua(
    guarded = setmetatable({ real = 1 }, {
      __index = function() error("no such field") end,
      __newindex = function() error("read-only") end })
  )lua");
  Table t = lua.GetTable("guarded");
  EXPECT_TRUE(t.Get("missing").isNil());
  t.Set("added", 2);
  EXPECT_EQ(t.Get("added").number(), 2);
  EXPECT_TRUE(log.texts().empty()) << luatest::Joined(log);
}

// The script records the keys as next yields them, and Pairs and ToOrderedStringMap must give the
// same order. The test fixes no order of its own, since Lua does not define one for string keys.
TEST_F(LuaTest, IterationFollowsLuaNextOrder) {
  Run(R"lua(
    data = { player_id = 12, 5, 2.5, name = "ann", [10] = true, flag = false, nested = {} }
    order = {}
    for k, v in next, data do order[#order + 1] = tostring(k) end
  )lua");
  Table data = lua.GetTable("data");
  std::vector<std::string> expected;
  for (auto& v : lua.GetTable("order").SequencePart()) expected.push_back(v.string());

  std::vector<std::string> keys;
  for (auto& [k, v] : data.Pairs()) keys.push_back(k.ToString());
  EXPECT_EQ(keys, expected);

  auto map = data.ToOrderedStringMap();
  ASSERT_EQ(map.size(), expected.size());
  for (size_t i = 0; i < map.size(); ++i) EXPECT_EQ(map[i].first, expected[i]);
  // Keys in the map are text, so the number 1 is looked up as "1". A missing key gives a visible
  // marker instead of an empty string.
  auto text = [&](const std::string& key) {
    for (auto& [k, v] : map)
      if (k == key) return v;
    return std::string("<absent>");
  };
  EXPECT_EQ(text("player_id"), "12");
  EXPECT_EQ(text("1"), "5");
  EXPECT_EQ(text("2"), "2.5");
  EXPECT_EQ(text("name"), "ann");
  EXPECT_EQ(text("10"), "true");
  EXPECT_EQ(text("flag"), "false");
  // The text goes on with an address that differs between runs, so only the start is compared.
  EXPECT_EQ(text("nested").rfind("table: ", 0), 0u);
  EXPECT_EQ(lua.liveReferences(), 1);  // `data`; the snapshots released theirs
}

TEST_F(LuaTest, NumbersReadAsTextInShortestForm) {
  struct Case {
    const char* lua;
    const char* text;
  } cases[] = {{"5", "5"},
               {"-3", "-3"},
               {"0.1", "0.1"},
               {"1/3", "0.3333333333333333"},
               {"1e15", "1000000000000000"},
               {"2^53", "9007199254740992"},
               {"1e16", "1e+16"},
               {"1.5e300", "1.5e+300"},
               {"1/0", "inf"}};
  for (auto& c : cases) {
    auto r = lua.Execute(std::string("return ") + c.lua);
    ASSERT_TRUE(r && r->size() == 1) << c.lua;
    EXPECT_EQ((*r)[0].ToString(), c.text) << c.lua;
  }
}

// The nil at index 4 ends the sequence after three items: 'e' at index 5 and the named key are
// left out, though the key can still be read with Get.
TEST_F(LuaTest, SequencePartStopsAtTheFirstHole) {
  Run("seq = { 'a', 'b', 'c', nil, 'e', key = 'v' }");
  auto part = lua.GetTable("seq").SequencePart();
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part[0].string(), "a");
  EXPECT_EQ(part[2].string(), "c");
  EXPECT_TRUE(lua.GetTable("seq").Get("key").string() == "v");
}

TEST_F(LuaTest, ValuesKeepTheirKindAndClone) {
  auto r = lua.Execute("return nil, true, 3, 'x', {}, print, coroutine.create(print)");
  ASSERT_TRUE(r);
  const Value::Type kinds[] = {Value::Type::Nil,   Value::Type::Boolean,  Value::Type::Number, Value::Type::String,
                               Value::Type::Table, Value::Type::Function, Value::Type::Other};
  ASSERT_EQ(r->size(), std::size(kinds));
  for (size_t i = 0; i < r->size(); ++i) EXPECT_EQ((*r)[i].type(), kinds[i]) << i;
  // Only the table, the function and the coroutine hold references into the state; nil, boolean,
  // number and string are plain copies.
  EXPECT_EQ(lua.liveReferences(), 3);

  // The clone is a reference of its own to the same table. It raises the count to 4 and is the one
  // left when the results are dropped.
  Value copy = (*r)[4].Clone();
  EXPECT_TRUE(copy.table().SameAs((*r)[4].table()));
  EXPECT_EQ(lua.liveReferences(), 4);
  r.reset();
  EXPECT_EQ(lua.liveReferences(), 1);
  copy = Value();
  EXPECT_EQ(lua.liveReferences(), 0);
}

// After Close each handle acts as if empty: reads give nil or nothing, calls return no values and
// Set does nothing. Dispose on such a handle must not lower the count below 0.
TEST_F(LuaTest, ReferencesOutlivingTheStateBecomeInert) {
  Run("function F() return 1 end; T = { 1, 2 }");
  Function f = lua.GetFunction("F");
  Table t = lua.GetTable("T");
  Value v = t.Get(1);
  EXPECT_EQ(lua.liveReferences(), 2);

  lua.Close();
  EXPECT_EQ(lua.liveReferences(), 0);
  EXPECT_FALSE(f.valid());
  EXPECT_TRUE(f.Call().empty());
  EXPECT_FALSE(f.TryCall().has_value());
  EXPECT_TRUE(t.Get(1).isNil());
  EXPECT_TRUE(t.Pairs().empty());
  EXPECT_EQ(t.Length(), 0u);
  t.Set("x", 1);
  EXPECT_EQ(v.number(), 1);  // plain values are copies
  f.Dispose();
  EXPECT_EQ(lua.liveReferences(), 0);
}

// The handles are declared outside the block, so they are still in use, and are themselves
// destroyed, after the state has gone without an explicit Close.
TEST(LuaReferences, DestroyingTheStateFirstIsSafe) {
  Function f;
  Table t;
  {
    lua::State lua;
    ASSERT_TRUE(lua.DoString("function F() end; T = {}"));
    f = lua.GetFunction("F");
    t = lua.GetTable("T");
  }
  EXPECT_FALSE(f.valid());
  EXPECT_TRUE(f.Call().empty());
  EXPECT_TRUE(t.ToOrderedStringMap().empty());
}

}  // namespace
