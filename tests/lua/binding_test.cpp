// The binding DSL: methods, properties, statics, enums, overload choice,
// optional arguments, errors raised to scripts, destroyed objects, identity
// and inheritance.
#include <gtest/gtest.h>

#include <numeric>

#include "engine/component.h"
#include "engine/scene_object.h"
#include "lua_test.h"

namespace {

// A plain record, held by shared_ptr.
struct Counter {
  // Raised by both constructors and lowered by the destructor, so it is the number of Counters now
  // in existence. It is shared by the whole process, which is why a test that reads it sets it to
  // 0 first.
  static inline int alive = 0;
  Counter() { ++alive; }
  // Written by hand so that copies are counted too. An implicit copy would skip the increment
  // while its destructor still decrements, driving alive below the truth. A new member has to be
  // added to this list, or Counter.Copy would drop it.
  Counter(const Counter& o) : value(o.value), label(o.label) { ++alive; }
  ~Counter() { --alive; }
  int value = 0;
  std::string label = "counter";
  int Add(int n) { return value += n; }
};

// Adds one method to Counter, so that inherited members and the refusal of a base object as self
// can both be tested.
struct BigCounter : Counter {
  int Double() { return value *= 2; }
};

// A component, so its life is ended by the scene and not by Lua. A script can still hold a
// userdata for it after the native object has been destroyed.
struct Widget : engine::Behaviour {
  APPCRADLE_OBJECT(Widget, Behaviour)

 public:
  int clicks = 0;
  int Click() { return ++clicks; }
  // Destroys its own object while the call is running.
  int SelfDestruct() {
    // The next line reads a member of the object destroyed here. That works only while the binding
    // keeps the object's memory until the bound call has returned.
    engine::Object::DestroyImmediate(sceneObject());
    return clicks;
  }
};

// Derives from Widget so that one object can be passed where Widget is expected, in self,
// reference and overload arguments.
struct FancyWidget : Widget {
  APPCRADLE_OBJECT(FancyWidget, Widget)

 public:
  int Sparkle() const { return 7; }
};

// Counts destructor runs of natives on a failing call's stack.
struct Sentinel {
  // Rises by one for each Sentinel destroyed and is not lowered anywhere. Tests zero it, make
  // calls that fail, then compare it with the number of calls: a smaller count means a native
  // frame was left without running its destructors.
  static inline int destroyed = 0;
  ~Sentinel() { ++destroyed; }
};

// Registers the same classes before each test. Tests that need more add their own static classes
// to the same state.
class BindingTest : public luatest::LuaPlayerTest {
 protected:
  // Record types come first, then components, then the two static classes whose functions hand
  // those objects to scripts or take them as arguments.
  void SetUp() override {
    // A property given as a member pointer can be read and written, while one given as a single
    // getter, such as doubled, is read-only. Copy returns by value, so the script receives a
    // separate record from the one it passed in.
    lua::Class<Counter>(lua, "Counter")
        .Property("value", &Counter::value)
        .Property("label", &Counter::label)
        .Property("doubled", [](const Counter& c) { return c.value * 2; })
        .Method("Add", &Counter::Add)
        .Method("AddTwice",
                [](Counter* c, int n) {
                  // The first sum is dropped because Add returns the running total, so the second
                  // result already includes both steps: from 5, AddTwice(1) returns 7.
                  c->Add(n);
                  return c->Add(n);
                })
        .Function("New", [] { return std::make_shared<Counter>(); })
        .Function("Copy", [](const Counter& c) { return c; })
        .Constant("Max", 100)
        .Enum("Mode", {{"Up", 1}, {"Down", 2}});
    // Add, value, Max and Mode reach BigCounter through its base. New is declared again so that it
    // creates a BigCounter and not a plain Counter.
    lua::Class<BigCounter>(lua, "BigCounter").Base<Counter>().Method("Double", &BigCounter::Double).Function("New", [] {
      return std::make_shared<BigCounter>();
    });

    // No New is offered here: a Widget is made by AddComponent on a scene object, and scripts get
    // it from the Widgets functions.
    lua::Class<Widget>(lua, "Widget")
        .Property("clicks", &Widget::clicks)
        .Method("Click", &Widget::Click)
        .Method("SelfDestruct", &Widget::SelfDestruct);
    lua::Class<FancyWidget>(lua, "FancyWidget").Base<Widget>().Method("Sparkle", &FancyWidget::Sparkle);

    // The object names matter: tostring of a live component prints its object's name and then its
    // class, as in "f (FancyWidget)".
    auto* go = engine::SceneObject::Create("w");
    widget = go->AddComponent<Widget>();
    fancy = engine::SceneObject::Create("f")->AddComponent<FancyWidget>();

    // Plain and Fancy ask the reference again at each call, so they return nil once the component
    // is destroyed. IsNull and ClicksOf differ only in taking a pointer or a reference: for a
    // destroyed object the pointer arrives null, while the reference raises an error before the
    // body runs.
    lua::StaticClass(lua, "Widgets")
        .Function("Plain", [this] { return widget.Get(); })
        .Function("Fancy", [this] { return fancy.Get(); })
        .Function("IsNull", [](Widget* w) { return w == nullptr; })
        .Function("ClicksOf", [](Widget& w) { return w.clicks; });

    // Each form returns a text that names it, so a test can tell which one was chosen. The Kind
    // forms differ mostly by the type of the first argument, the Send forms by the argument count
    // and by the type of the second.
    lua::StaticClass(lua, "Pick")
        .Function("Kind", [](lua::Nil) { return "nil"; })
        .Function("Kind", [](bool) { return "boolean"; })
        .Function("Kind", [](double) { return "number"; })
        .Function("Kind", [](std::string_view) { return "string"; })
        .Function("Kind", [](const lua::Table&) { return "table"; })
        .Function("Kind", [](const lua::Function&) { return "function"; })
        .Function("Kind", [](Widget*) { return "Widget"; })
        .Function("Kind", [](std::shared_ptr<Counter>) { return "Counter"; })
        .Function("Kind", [](Widget*, std::string_view) { return "Widget, string"; })
        .Function("Send", [](std::string_view) { return "action"; })
        .Function("Send", [](std::string_view, const lua::Table&) { return "table"; })
        .Function("Send", [](std::string_view, std::string_view) { return "text"; })
        .Function("Send", [](std::string_view, std::string_view, std::string_view) { return "url"; });
  }

  // A Ref becomes empty when its object is destroyed, where a raw pointer would dangle. The
  // destroyed object test relies on this when it expects Widgets.Plain() to give nil.
  engine::Ref<Widget> widget;
  engine::Ref<FancyWidget> fancy;
};

// Covers the ordinary members, and the different treatment of unknown names: on an object, reading
// one gives nil but writing one is an error, while the class table accepts new fields and refuses
// to change its constants.
TEST_F(BindingTest, MethodsPropertiesConstantsAndEnums) {
  // The value goes from 0 to 5 with Add(5), then to 7 with two additions of 1. It is then set to
  // 10, which makes doubled 20. The last line stores the object in a global so that it outlives
  // the chunk's local.
  Run(R"lua(
    local c = Counter.New()
    assert(c.value == 0 and c.label == "counter")
    assert(c:Add(5) == 5 and c:AddTwice(1) == 7)
    c.value = 10
    c.label = "renamed"
    assert(c.doubled == 20)
    assert(Counter.Max == 100 and Counter.Mode.Up == 1 and Counter.Mode.Down == 2)
    assert(c.nothing == nil)
    expect_error(function() c.doubled = 1 end, "property 'doubled' of Counter is read-only")
    expect_error(function() c.nothing = 1 end, "Counter has no property 'nothing'")
    expect_error(function() Counter.Max = 1 end, "Counter.Max is read-only")
    Counter.extra = "scripts may add fields"
    assert(Counter.extra)
    held = c
  )lua");
  auto held = lua.GetGlobal("held");
  // Gives the native record behind the userdata. The script's writes must show up in it, which
  // proves that the properties work on the object itself and not on a copy.
  auto* counter = held.ToObject<Counter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->value, 10);
  EXPECT_EQ(counter->label, "renamed");
  EXPECT_EQ(Top(), 0);
}

TEST_F(BindingTest, StaticPropertiesAndStaticClasses) {
  // Static, so its address stays valid for the binding and the lambdas of "scaled" can use it
  // without a capture.
  static int level = 3;
  lua::StaticClass(lua, "Settings")
      .StaticProperty("level", &level)
      .StaticProperty("version", [] { return std::string("1.0"); })
      .StaticProperty(
          "scaled", [] { return level * 10; }, [](int v) { level = v / 10; })
      .Constant("DebugMode", false);
  // Creates a global table of its own, used as Layer.View, unlike Enum on a class, which nests the
  // table as in Counter.Mode.Up.
  lua::RegisterEnum(lua, "Layer", {{"View", 0}, {"Pop", 1}});
  // Both properties work on the same int: setting level to 4 makes scaled read 40, and setting
  // scaled to 90 stores 90 / 10 = 9, the value checked natively afterwards.
  Run(R"lua(
    assert(Settings.level == 3 and Settings.version == "1.0" and Settings.DebugMode == false)
    Settings.level = 4
    assert(Settings.scaled == 40)
    Settings.scaled = 90
    expect_error(function() Settings.version = "2" end, "Settings.version is read-only")
    expect_error(function() Settings.DebugMode = true end, "Settings.DebugMode is read-only")
    assert(Layer.View == 0 and Layer.Pop == 1)
  )lua");
  // Shows that the script's last write went through the setter and reached the native variable.
  EXPECT_EQ(level, 9);
}

TEST_F(BindingTest, OverloadIsChosenByLuaTypes) {
  // args is pasted as source text between the call's parentheses, so one entry can hold several
  // arguments. Note '1.5', which stays a string although Lua could read it as a number, and the
  // derived objects, which pick the form of their base class.
  struct Case {
    const char* args;
    const char* chosen;
  } cases[] = {
      {"nil", "nil"},
      {"false", "boolean"},
      {"1.5", "number"},
      {"'1.5'", "string"},
      {"{}", "table"},
      {"print", "function"},
      {"Widgets.Plain()", "Widget"},
      {"Widgets.Fancy()", "Widget"},
      {"Counter.New()", "Counter"},
      {"BigCounter.New()", "Counter"},
      {"Widgets.Plain(), 'x'", "Widget, string"},
  };
  for (auto& c : cases) {
    auto r = lua.Execute(std::string("return Pick.Kind(") + c.args + ")");
    // An error in the chunk gives no result, so this must be asserted before indexing. The message
    // adds the captured log, where the reason for the failure is found.
    ASSERT_TRUE(r && r->size() == 1) << c.args << "\n" << luatest::Joined(log);
    EXPECT_EQ((*r)[0].string(), c.chosen) << c.args;
  }
}

TEST_F(BindingTest, TwoArgumentsTellTableOrNilFromText) {
  // An explicit nil counts as an argument: 'login', nil picks the table form and not the one with
  // a single string. The number 5 picks the text form, since it can be turned into a string and no
  // form takes a number.
  struct Case {
    const char* args;
    const char* chosen;
  } cases[] = {
      {"'login'", "action"},      {"'login', nil", "table"}, {"'login', {}", "table"},
      {"'login', 'a=1'", "text"}, {"'login', 5", "text"},    {"'u', 'login', 'a=1'", "url"},
  };
  for (auto& c : cases) {
    auto r = lua.Execute(std::string("return Pick.Send(") + c.args + ")");
    ASSERT_TRUE(r && r->size() == 1) << c.args << "\n" << luatest::Joined(log);
    EXPECT_EQ((*r)[0].string(), c.chosen) << c.args;
  }
}

TEST_F(BindingTest, NoFittingOverloadNamesTheForms) {
  // The first message lists the argument types given, here none, and then the forms in the order
  // of registration. The second check matches just the part that names the types of a wrong call.
  Run(R"lua(
    expect_error(function() Pick.Send() end,
      "no form of 'Pick.Send' takes (); it takes (string), (string, table), (string, string), (string, string, string)")
    expect_error(function() Pick.Send(true, 1) end, "takes (boolean, number)")
  )lua");
}

// Two ways to make an argument optional: std::optional, where the body picks the default, and
// lua::Defaults, where the registration does. In both, a missing argument and a nil mean the same.
TEST_F(BindingTest, OptionalArgumentsTakeTheirDefaultFromOnePlace) {
  lua::StaticClass(lua, "Text")
      .Function("Greet",
                [](std::string_view name, std::optional<std::string> greeting) {
                  // The optional is empty for a missing argument as well as for nil, so both greet
                  // with "hello".
                  return greeting.value_or("hello") + " " + std::string(name);
                })
      .Function(
          "Repeat",
          [](const std::string& s, int times, const std::string& sep) {
            std::string out;
            // The separator goes in front of each piece but the first: "a", then ",a", giving
            // "a,a" for two. A count of zero or less gives an empty string.
            for (int i = 0; i < times; ++i) out += (i ? sep : "") + s;
            return out;
          },
          lua::Defaults(2, std::string(",")));
  // The two defaults belong to the last two parameters, so s is still required. A nil in the
  // middle takes its default and keeps later arguments in place: ("a", nil, "-") repeats twice
  // with "-". A surplus fourth argument is accepted when it is nil and is an error when it is a
  // real value.
  Run(R"lua(
    assert(Text.Greet("ann") == "hello ann")
    assert(Text.Greet("ann", nil) == "hello ann")
    assert(Text.Greet("ann", "hi") == "hi ann")
    assert(Text.Repeat("a") == "a,a")
    assert(Text.Repeat("a", 3) == "a,a,a")
    assert(Text.Repeat("a", nil, "-") == "a-a")
    assert(Text.Repeat("a", 3, "-", nil) == "a-a-a")
    expect_error(function() Text.Repeat() end, "bad argument #1 to 'Text.Repeat' (string expected, got no value)")
    expect_error(function() Text.Repeat("a", "x") end, "bad argument #2 to 'Text.Repeat' (number expected, got string)")
    expect_error(function() Text.Repeat("a", 1, ",", 4) end,
      "too many arguments to 'Text.Repeat' (expected at most 3, got 4)")
  )lua");
}

TEST_F(BindingTest, RestParameterTakesEveryRemainingArgument) {
  lua::StaticClass(lua, "Rest")
      .Function("Texts",
                [](std::string_view head, lua::RestArgs rest) {
                  // The string_view is copied into a string of its own, which then grows by one
                  // piece for each remaining argument.
                  std::string out(head);
                  for (auto& v : rest.values) out += "," + v.ToString();
                  return out;
                })
      .Function("Pick", [](double) { return "number"; })
      .Function("Pick", [](std::string_view, lua::RestArgs rest) { return static_cast<int>(rest.values.size()); });
  // The count of remaining arguments includes nils, so ("h", nil, 2, nil, nil) has four of them. A
  // table prints with its address, which differs between runs, so just the beginning of that text
  // is compared. In an overload set the rest parameter may be empty: Pick("s") gives 0.
  Run(R"lua(
    assert(Rest.Texts("h") == "h")
    assert(Rest.Texts("h", 1, "x", true) == "h,1,x,true")
    -- nils are arguments, in the middle and at the end, as in Lua's own varargs
    assert(Rest.Texts("h", nil, 2, nil, nil) == "h,nil,2,nil,nil")
    local t = {}
    assert(Rest.Texts("h", t):find("^h,table: "))
    expect_error(function() Rest.Texts() end, "bad argument #1 to 'Rest.Texts' (string expected, got no value)")
    expect_error(function() Rest.Texts({}) end, "bad argument #1 to 'Rest.Texts' (string expected, got table)")
    assert(Rest.Pick(1) == "number" and Rest.Pick("s") == 0 and Rest.Pick("s", 1, 2) == 2)
    expect_error(function() Rest.Pick(true) end, "it takes (number), (string, ...)")
  )lua");
  EXPECT_EQ(Top(), 0);
}

TEST_F(BindingTest, NumbersThatDoNotFitAnIntegerParameterAreErrors) {
  // One function for each kind of conversion: signed, 64-bit, narrow unsigned, inside an optional
  // and inside a list element. I64 returns a double so that its cases depend on the parameter's
  // conversion alone.
  lua::StaticClass(lua, "Ints")
      .Function("I32", [](int32_t v) { return v; })
      .Function("I64", [](int64_t v) { return static_cast<double>(v); })
      .Function("U8", [](uint8_t v) { return v; })
      .Function("Opt", [](std::optional<int> v) { return v.value_or(-1); })
      .Function("List", [](const std::vector<int>& v) { return static_cast<int>(v.size()); });
  // The limits are tested from both sides. 2^31 - 1 fits and 2^31 does not; 2^63 is one above the
  // largest int64, while -2^63 is exactly the smallest. A fraction is cut, not refused, so 2.9
  // passes. NaN and the infinities are refused, even when they come from a string or go to an
  // optional.
  struct Case {
    const char* call;
    const char* error;  // "" when it fits
  } cases[] = {
      {"Ints.I32(2^31 - 1)", ""},
      {"Ints.I32(-2^31)", ""},
      {"Ints.I32(2.9)", ""},  // whole part
      {"Ints.I32(0/0)",
       "bad argument #1 to 'Ints.I32' (number out of range for an integer parameter (nan not in "
       "-2147483648..2147483647))"},
      {"Ints.I32(1/0)", "(inf not in -2147483648..2147483647)"},
      {"Ints.I32(-1/0)", "(-inf not in"},
      {"Ints.I32(2^31)", "(2147483648 not in"},
      {"Ints.I32(-2^31 - 1)", "(-2147483649 not in"},
      {"Ints.I32('1e999')", "(inf not in"},
      {"Ints.I64(2^63)", "(9223372036854775808 not in -9223372036854775808..9223372036854775807)"},
      {"Ints.I64(-2^63)", ""},
      {"Ints.U8(255)", ""},
      {"Ints.U8(256)", "(256 not in 0..255)"},
      {"Ints.U8(-1)", "(-1 not in 0..255)"},
      {"Ints.Opt(0/0)", "bad argument #1 to 'Ints.Opt' (number out of range"},
      {"Ints.List({1, 1e300})", "bad argument #1 to 'Ints.List' (number out of range for an integer parameter (1e+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The pcall inside the chunk turns a raised error into ordinary results, so both outcomes give
    // two values: the flag, then the returned value or the error message.
    auto r = lua.Execute(std::string("local ok, e = pcall(function() return ") + c.call + " end) return ok, e");
    ASSERT_TRUE(r && r->size() == 2) << luatest::Joined(log);
    if (*c.error == '\0') {
      EXPECT_TRUE((*r)[0].boolean()) << (*r)[1].ToString();
    } else {
      EXPECT_FALSE((*r)[0].boolean());
      // Compares part of the message, so that most cases can state just the offending value and
      // the range.
      EXPECT_NE((*r)[1].string().find(c.error), std::string::npos) << (*r)[1].string();
    }
  }
}

TEST_F(BindingTest, LuaErrorsRaisedInsideANativeCallKeepTheirValue) {
  // A bound function that reads a field natively: the field's __index
  // raises, and LuaJIT's error unwinds through the native frames.
  Sentinel::destroyed = 0;
  // Works on the Lua stack directly, so that an error can start in the Lua API itself while native
  // frames are active.
  lua::StaticClass(lua, "Raw").Function("Field", [this](std::string_view key) {
    // Lives in the frame that the error has to leave, so its destructor shows whether that frame
    // was unwound properly.
    Sentinel s;
    lua_State* L = lua.core().thread();
    lua_getglobal(L, "guarded");
    lua_pushlstring(L, key.data(), key.size());
    // The key is on top and the table below it, hence -2. The call replaces the key with the value
    // found and runs __index when the key is missing. If that raises, the lines below are not
    // reached.
    lua_gettable(L, -2);
    const bool found = !lua_isnil(L, -1);
    // Removes the value and the table, which leaves the stack as it was on entry.
    lua_pop(L, 2);
    return found;
  });
  // Level 0 keeps Lua from putting a position in front of the text, so the message can be compared
  // as it is. The second guard raises a table, which must arrive as that same table with its code
  // field and not as a string.
  Run(R"lua(
    guarded = setmetatable({}, {__index = function(_, k) error("no field " .. k, 0) end})
    expect_message(function() Raw.Field("x") end, "no field x")
    guarded = setmetatable({}, {__index = function() error({code = 7}) end})
    local ok, e = pcall(Raw.Field, "y")
    assert(not ok and type(e) == "table" and e.code == 7, tostring(e))
    guarded = {z = 1}
    assert(Raw.Field("z") and not Raw.Field("w"))
  )lua");
  // Four calls reached Field: x and y raised, z and w returned normally. Both ways out must
  // destroy the Sentinel.
  EXPECT_EQ(Sentinel::destroyed, 4);
  // A Lua error that passes through native code must not be caught and reported as a C++ exception
  // on its way.
  EXPECT_FALSE(log.ContainsSubstring("native error"));
  EXPECT_EQ(Top(), 0);
}

TEST_F(BindingTest, ConversionsOfVectorsSequencesAndTuples) {
  // Goes through conversions in both directions: tables to vectors, sequences and maps on the way
  // in, and a vector and a tuple on the way out.
  lua::StaticClass(lua, "Convert")
      .Function("Scale", [](engine::Vector3 v, float k) { return v * k; })
      .Function("Sum", [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); })
      .Function("Range",
                [](int n) {
                  // The size comes from the script. A value such as 1e12 is refused when it is
                  // converted to int, so the allocation is not attempted.
                  std::vector<int> out(n);
                  std::iota(out.begin(), out.end(), 1);
                  return out;
                })
      .Function("Split", [](int n) { return std::make_tuple(n / 2, n % 2 == 1); })
      .Function("Keys", [](const std::map<std::string, int>& m) { return static_cast<int>(m.size()); });
  // A Vector3 table may lack z, which then counts as 0, but x alone is an error. Split(7) gives 7
  // / 2 = 3 and 7 % 2 == 1, and the tuple arrives as two results, not as a table. The numeric key
  // 3 becomes a string key, so Keys counts three entries.
  Run(R"lua(
    local v = Convert.Scale({ x = 1, y = 2, z = 3 }, 2)
    assert(v.x == 2 and v.y == 4 and v.z == 6)
    assert(Convert.Scale({ x = 1, y = 2 }, 1).z == 0)
    expect_error(function() Convert.Scale({ x = 1 }, 1) end,
      "bad argument #1 to 'Convert.Scale' ({x=,y=,z=} table expected, field 'y' is missing)")
    assert(Convert.Sum({ 1, 2, 3.5 }) == 6.5)
    expect_error(function() Convert.Sum({ 1, "x" }) end, "(element 2: number expected, got string)")
    local r = Convert.Range(3)
    assert(#r == 3 and r[1] == 1 and r[3] == 3)
    local half, odd = Convert.Split(7)
    assert(half == 3 and odd == true)
    assert(Convert.Keys({ a = 1, b = 2, [3] = 4 }) == 3)
    expect_error(function() Convert.Range(1e12) end, "number out of range")
  )lua");
}

TEST_F(BindingTest, NativeExceptionBecomesALuaErrorWithItsMessage) {
  Sentinel::destroyed = 0;
  // The return type is written out because the body has no return statement to deduce it from.
  lua::StaticClass(lua, "Native").Function("Throw", [](std::string msg) -> int {
    Sentinel s;
    throw std::runtime_error(msg);
  });
  Run(R"lua(
    expect_message(function() Native.Throw("envelope failed") end, "envelope failed")
    function Uncaught() Native.Throw("raised to the caller") end
  )lua");
  // One so far, because the chunk defines Uncaught without calling it.
  EXPECT_EQ(Sentinel::destroyed, 1);
  // With no pcall around it, the error ends at the native caller: the result is empty, the message
  // goes to the log with a traceback, and no exception leaves CallFunction.
  EXPECT_TRUE(lua.CallFunction("Uncaught").empty());
  EXPECT_TRUE(log.ContainsSubstring("raised to the caller\nstack traceback:")) << luatest::Joined(log);
  EXPECT_EQ(Sentinel::destroyed, 2);
  Run("assert(Pick.Kind(1) == 'number')");  // the state carries on
  EXPECT_EQ(Top(), 0);
}

TEST_F(BindingTest, DestroyedObjectIsAnErrorAsSelfAndNullAsArgument) {
  // w is a global, so the userdata outlives the native object and can be used after it is gone.
  Run("w = Widgets.Plain(); assert(w:Click() == 1)");
  engine::Object::DestroyImmediate(widget->sceneObject());
  // Using the dead object as self, reading its property or passing it by reference raises an
  // error. A pointer parameter receives null, and tostring still works, so a script can print what
  // it holds.
  Run(R"lua(
    expect_error(function() w:Click() end, "attempt to use a destroyed Widget")
    expect_error(function() return w.clicks end, "attempt to use a destroyed Widget")
    expect_error(function() Widgets.ClicksOf(w) end, "attempt to use a destroyed Widget")
    assert(Widgets.IsNull(w) == true)
    assert(Widgets.Plain() == nil)
    assert(tostring(w) == "Widget (destroyed)")
  )lua");
}

TEST_F(BindingTest, ObjectDestroyedDuringItsOwnCallStaysValidUntilTheCallEnds) {
  // One click makes the count 1, and SelfDestruct reads that count after the destruction, so a
  // result of 1 shows that the memory was still intact.
  Run("w = Widgets.Plain(); w:Click(); assert(w:SelfDestruct() == 1)");
  // The protection lasts for that one call: the next use finds the object destroyed.
  Run("expect_error(function() w:Click() end, 'attempt to use a destroyed Widget')");
}

TEST_F(BindingTest, SameObjectGivesTheSameUserdata) {
  // rawequal skips any __eq metamethod, so it proves that there is one userdata and not two that
  // compare equal. The collection in between checks that the object still maps to the userdata the
  // script keeps.
  Run(R"lua(
    local a, b = Widgets.Plain(), Widgets.Plain()
    assert(rawequal(a, b) and a == b)
    keep = a
    collectgarbage()
    assert(rawequal(keep, Widgets.Plain()))
    assert(Widgets.Plain() ~= Widgets.Fancy())
  )lua");
  // The same rule for records: pushing one shared_ptr twice must give one userdata.
  auto shared = std::make_shared<Counter>();
  lua.SetGlobal("c1", shared);
  lua.SetGlobal("c2", shared);
  Run("assert(rawequal(c1, c2))");
}

TEST_F(BindingTest, DerivedClassesUseBaseMethodsAndConvert) {
  // b starts at 0, so Add(2) and Double() give 4, mixing a base and a derived method on one
  // object. In the errors, b.Double(c) passes a base object where the derived class is needed, and
  // c.Add(5) passes 5 as self because of the dot, which the message explains.
  Run(R"lua(
    local f = Widgets.Fancy()
    assert(f:Click() == 1 and f:Sparkle() == 7 and f.clicks == 1)
    assert(Widgets.ClicksOf(f) == 1)
    assert(tostring(f) == "f (FancyWidget)")
    local b = BigCounter.New()
    b:Add(2)
    assert(b:Double() == 4 and b.value == 4)
    assert(BigCounter.Max == 100 and BigCounter.Mode.Up == 1)
    local c = Counter.New()
    expect_error(function() c:Double() end, "attempt to call method 'Double'")
    expect_error(function() b.Double(c) end, "bad self for 'BigCounter.Double' (BigCounter expected, got Counter)")
    expect_error(function() c.Add(5) end,
      "bad self for 'Counter.Add' (Counter expected, got number); call methods with ':'")
  )lua");
}

TEST_F(BindingTest, RecordsLiveAsLongAsLuaOrNativeCodeHoldsThem) {
  // Counters from earlier tests may have changed the total, so counting starts afresh here.
  Counter::alive = 0;
  // The original is held by a local and can be collected once the chunk ends. The copy is a global
  // and stays.
  Run("local c = Counter.New(); c.value = 3; copy = Counter.Copy(c)");
  Run("collectgarbage(); collectgarbage()");
  EXPECT_EQ(Counter::alive, 1);  // only the copy
  {
    // The inner block ends v before the script clears the global, so no native handle is left when
    // the count is expected to reach 0.
    auto v = lua.GetGlobal("copy");
    auto* p = v.ToObject<Counter>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, 3);
  }
  Run("copy = nil; collectgarbage(); collectgarbage()");
  EXPECT_EQ(Counter::alive, 0);
}

TEST_F(BindingTest, HeldCallbacksAndTheLiveReferenceCount) {
  // Declared outside the bound function, which captures it by reference, so the callback stays
  // held after OnDone has returned.
  lua::Function held;
  lua::StaticClass(lua, "Later").Function("OnDone", [&](lua::Function f) { held = std::move(f); });
  Run("Later.OnDone(function(x) done = x end)");
  // The held callback is the one reference counted. The number must not grow with later calls, or
  // callbacks would pile up in the Lua state.
  EXPECT_EQ(lua.liveReferences(), 1);
  held.Call(std::string("yes"));
  Run("assert(done == 'yes')");
  Run("Later.OnDone(function() end)");  // replacing releases the first
  EXPECT_EQ(lua.liveReferences(), 1);
  // A nil is accepted for a Function parameter and arrives as an empty one. Assigning it releases
  // the callback held before, which brings the count to 0.
  Run("Later.OnDone(nil)");
  EXPECT_EQ(lua.liveReferences(), 0);
  EXPECT_FALSE(held.valid());
}

TEST_F(BindingTest, ReferencesTakenInsideACoroutineOutliveIt) {
  lua::Function held;
  lua::StaticClass(lua, "Later")
      .Function("OnDone", [&](lua::Function f) { held = std::move(f); })
      .Function("CallHeld", [&](int x) { return held.Call(x).at(0).number(); });
  // The callback is taken while the coroutine's own thread is running. The coroutine then stops at
  // the yield, loses its last reference and is collected. A Function tied to that thread would be
  // left pointing at freed memory. CallHeld(4) also enters Lua again from inside a bound call.
  Run(R"lua(
    local co = coroutine.create(function()
      Later.OnDone(function(x) return x * 2 end)
      assert(Later.CallHeld(4) == 8)
      coroutine.yield()
    end)
    assert(coroutine.resume(co))
    co = nil
    collectgarbage(); collectgarbage()
  )lua");
  // Called after the coroutine is gone, so it has to run on a thread that still exists: 21 * 2 =
  // 42.
  auto r = held.Call(21);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].number(), 42);
  EXPECT_EQ(Top(), 0);
}

TEST_F(BindingTest, ClosingFromInsideABoundCallWaitsForTheCallToReturn) {
  lua::StaticClass(lua, "Shell").Function("Close", [this] { lua.Close(); });
  // The chunk goes on after Close() and sets a global, so the state must still work at that point.
  // It is found closed once DoString has returned.
  EXPECT_TRUE(lua.DoString("Shell.Close(); after = true; assert(after)", "test")) << luatest::Joined(log);
  EXPECT_FALSE(lua.isOpen());
}

TEST_F(BindingTest, RegistrationMistakesAreReported) {
  // A type keeps its first name, and a name keeps its first type: a second name for Counter,
  // another type under its name and a static class under its name are each refused.
  EXPECT_THROW(lua::Class<Counter>(lua, "OtherName"), std::logic_error);
  EXPECT_THROW(lua::Class<BigCounter>(lua, "Counter"), std::logic_error);
  EXPECT_THROW(lua::StaticClass(lua, "Counter"), std::logic_error);
  // A local type that is registered nowhere else, so the attempt to give it two bases does not
  // touch the other classes.
  struct Orphan : BigCounter {};
  EXPECT_THROW(lua::Class<Orphan>(lua, "Orphan").Base<Counter>().Base<BigCounter>(), std::logic_error);
  // Reopening adds to the class.
  lua::Class<Counter>(lua, "Counter").Method("Reset", [](Counter& c) { c.value = 0; });
  // New and Add come from the first registration and Reset from the second, so reopening has kept
  // the earlier members.
  Run("local c = Counter.New(); c:Add(3); c:Reset(); assert(c.value == 0)");
}

}  // namespace
