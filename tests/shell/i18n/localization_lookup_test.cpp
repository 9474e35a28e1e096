// Key lookup: tables, fallbacks and overrides; positional parameters and
// their errors; parameters that are keys; named values; the translate switch.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "localization_fixture.h"
#include "shell/i18n/localization_markup.h"

using i18ntest::LocalizationTest;
using shell::LocalizationParam;
using shell::LocalizationSystem;
using shell::LocalizeParameters;
using shell::LocalizeValue;

namespace {

// Hex escapes keep these bytes independent of the encoding of the source file. In the ruby tests
// kKanji is the base text and kKana the reading set above it.
const std::string kKanji = "\xE6\xBC\xA2\xE5\xAD\x97";
const std::string kKana = "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98";

// ---- which text a key finds ------------------------------------------------

struct LookupCase {
  // Goes into SCOPED_TRACE, so a failing row names itself.
  const char* name;
  // Whether the default table is installed as well; the content table is there for every row.
  bool withDefault;
  std::optional<std::pair<std::string, std::string>> overrideFor;  // (language, text) for the case's key
  std::string key;
  LocalizeParameters parameters;
  std::string expected;
};

// The order of lookup is an override for the current language, then the content table, then the
// default table, then the key itself. An empty text found on the way hands over to the default
// table if there is one.
TEST_F(LocalizationTest, TablesFallbacksAndOverrides) {
  std::vector<LookupCase> cases;
  auto add = [&](const char* name, bool withDefault, std::optional<std::pair<std::string, std::string>> over,
                 std::string key, LocalizeParameters params, std::string expected) {
    cases.push_back({name, withDefault, std::move(over), std::move(key), std::move(params), std::move(expected)});
  };
  add("content entry", false, {}, "greet", {}, "Hello");
  add("content wins over default", true, {}, "greet", {}, "Hello");
  add("missing everywhere", false, {}, "nothing", {}, "nothing");
  add("missing with a default table", true, {}, "nothing", {}, "nothing");
  add("only in the default table", true, {}, "onlyDefault", {}, "D");
  add("empty entry, no default table", false, {}, "empty", {}, "");
  // With parameters an empty entry gives the key, and the parameter is not appended; without
  // parameters, as in the row above, it stays an empty text.
  add("empty entry with parameters, no default table", false, {}, "empty", {"x"}, "empty");
  add("empty entry, default table", true, {}, "empty", {}, "Default empty");
  add("override wins", false, std::pair{"en", "Hi"}, "greet", {}, "Hi");
  add("override wins over both", true, std::pair{"en", "Hi {0}"}, "greet", {"Ann"}, "Hi Ann");
  add("empty override, no default table", false, std::pair{"en", ""}, "greet", {}, "");
  add("empty override, default table", true, std::pair{"en", ""}, "greet", {}, "Default hello");
  // An override hides the content entry even when it is empty: the content table has "C" for this
  // key, but only the default table is asked next, and since it lacks the key, the key shows.
  add("empty override, default lacks the key", true, std::pair{"en", ""}, "onlyContent", {}, "onlyContent");
  add("override of another language", false, std::pair{"fr", "Salut"}, "greet", {}, "Hello");

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service for each row, since the overrides and the default table of the row before
    // would otherwise still apply.
    LocalizationSystem::ResetForTests();
    l10n().InitContentTable(Table(R"({greet = "Hello", empty = "", onlyContent = "C"})"));
    if (c.withDefault)
      l10n().InitDefaultContentTable(Table(R"({greet = "Default hello", empty = "Default empty", onlyDefault = "D"})"));
    if (c.overrideFor) l10n().AddChangedTempData(c.overrideFor->first, c.key, c.overrideFor->second);
    EXPECT_EQ(l10n().GetLocalizeValue(c.key, c.parameters), c.expected);
  }
}

// A key that is not found comes back unchanged even with parameters: nothing is appended to
// menu_title. The default table works alone, without a content table.
TEST_F(LocalizationTest, BeforeTheScriptsSupplyATableKeysShowThemselves) {
  EXPECT_EQ(l10n().GetLocalizeValue("menu_title"), "menu_title");
  EXPECT_EQ(l10n().GetLocalizeValue("menu_title", {"x"}), "menu_title");
  l10n().InitDefaultContentTable(Table(R"({menu_title = "Menu"})"));
  EXPECT_EQ(l10n().GetLocalizeValue("menu_title"), "Menu");
}

// A second override for the same language and key replaces the first. The French one is stored but
// not shown, because the fixture sets the language to English. ClearAll removes overrides, so the
// table's own text returns.
TEST_F(LocalizationTest, OverridesAreReplacedAndKeptPerLanguage) {
  l10n().InitContentTable(Table(R"({greet = "Hello"})"));
  l10n().AddChangedTempData("en", "greet", "Hi");
  l10n().AddChangedTempData("en", "greet", "Hey");
  l10n().AddChangedTempData("fr", "greet", "Salut");
  EXPECT_EQ(l10n().GetLocalizeValue("greet"), "Hey");
  l10n().ClearAll();
  EXPECT_EQ(l10n().GetLocalizeValue("greet"), "Hello");
}

TEST_F(LocalizationTest, ValuesAreUsedInTheirTextForm) {
  l10n().InitContentTable(Table(R"({five = 5, half = 0.5, yes = true, [7] = "seven"})"));
  EXPECT_EQ(l10n().GetLocalizeValue("five"), "5");
  EXPECT_EQ(l10n().GetLocalizeValue("half"), "0.5");
  EXPECT_EQ(l10n().GetLocalizeValue("yes"), "true");
  EXPECT_EQ(l10n().GetLocalizeValue("7"), "7");  // keys are texts: the number key is another key
}

// Each installed table holds one Lua reference, so two tables give before + 2, and replacing one
// must release the old reference as it takes the new. A count that grows here means a leak with
// every reload of the texts.
TEST_F(LocalizationTest, HeldTablesAreReleasedWhenReplaced) {
  const int before = lua.liveReferences();
  l10n().InitContentTable(Table(R"({greet = "Hello"})"));
  l10n().InitDefaultContentTable(Table(R"({greet = "Default"})"));
  EXPECT_EQ(lua.liveReferences(), before + 2);
  l10n().InitContentTable(Table(R"({greet = "Bonjour"})"));
  EXPECT_EQ(lua.liveReferences(), before + 2);
  EXPECT_EQ(l10n().GetLocalizeValue("greet"), "Bonjour");
  l10n().ClearAll();  // the tables stay
  EXPECT_EQ(lua.liveReferences(), before + 2);
  EXPECT_EQ(l10n().GetLocalizeValue("greet"), "Bonjour");
  // An empty table handle uninstalls the content table: one reference is left, and lookups go on
  // to the default table.
  l10n().InitContentTable({});
  EXPECT_EQ(lua.liveReferences(), before + 1);
  EXPECT_EQ(l10n().GetLocalizeValue("greet"), "Default");
  EXPECT_EQ(Top(), 0);
}

// ---- positional parameters ----------------------------------------------------

struct PositionalCase {
  const char* entry;
  LocalizeParameters parameters;
  std::string expected;
  // Whether the row must log the parameter count error exactly once; the other rows must not log
  // it at all.
  bool countError;
};

// Placeholders are counted as they occur, so {0} twice counts as two. With fewer parameters than
// matches the text is left unfilled and an error is logged. With more, the parameters from the
// index equal to the match count onwards are appended: one match and three parameters append
// numbers 1 and 2.
TEST_F(LocalizationTest, PositionalParameters) {
  std::vector<PositionalCase> cases;
  auto add = [&](const char* entry, LocalizeParameters p, std::string expected, bool countError = false) {
    cases.push_back({entry, std::move(p), std::move(expected), countError});
  };
  add("{0} and {0}", {"Ann"}, "{0} and {0}", true);   // two matches, one parameter
  add("{0} and {0}", {"Ann", "Bob"}, "Ann and Ann");  // the first match fills both; Bob is counted away
  add("Total:", {5, 6}, "Total:56");                  // no placeholders: all appended
  add("{0} and {1}", {"Ann"}, "{0} and {1}", true);
  add("{0}", {"Ann", "Bob", 3}, "AnnBob3");          // extra parameters appended
  add("{ 1 } then {\t0 }", {"a", "b"}, "b then a");  // white space around the number
  // 01 is read as 1, so b fills the placeholder; one match was counted, so appending starts at
  // parameter 1, which is b again.
  add("{01}", {"a", "b"}, "bb");                     // one match: parameter 1 is also appended
  // Only the inner braces form a placeholder. The outer pair stays as text, and the {x} it then
  // forms is not looked at again.
  add("{{0}}", {"x"}, "{x}");
  // Filling {0} turns the text into "{1} {1}", and the second match then replaces both. A
  // parameter that looks like a placeholder can therefore be filled in by a later one.
  add("{0} {1}", {"{1}", "x"}, "x x");  // each match replaces in the text as it is now
  add("n={0}", {2.5}, "n=2.5");
  add("n={0}", {0.1}, "n=0.1");
  add("n={0}", {-3}, "n=-3");
  add("n={0}", {nullptr}, "n=");                 // an absent value shows empty
  add("{0}", {nullptr}, "key");                  // substitution left nothing: the key
  add("{name} {x}", {"a"}, "{name} {x}", true);  // the count check comes first
  add("Hi {name}", {}, "Hi {name}");             // no parameters, no substitution
  add("<ruby value=abc>x</ruby>{0}", {"!"}, shell::RubyMarkup("abc", "x") + "!");
  // Ruby tags are still turned into markup when the count check stops the substitution.
  add("{0} and {1}<ruby value=abc>x</ruby>", {"Ann"}, "{0} and {1}" + shell::RubyMarkup("abc", "x"), true);

  for (auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The error count below is taken per row, so entries from earlier rows must go first.
    log.Clear();
    // The entry is set directly instead of through a Lua expression, so its tabs and braces need
    // no quoting.
    lua::Table table = lua.NewTable();
    table.Set("key", std::string(c.entry));
    l10n().InitContentTable(std::move(table));
    EXPECT_EQ(l10n().GetLocalizeValue("key", c.parameters), c.expected);
    EXPECT_EQ(ErrorCount(LocalizationSystem::kParameterCountError), c.countError ? 1u : 0u) << luatest::Joined(log);
  }
}

// These rows give enough parameters to pass the count check, otherwise the count error would come
// first and nothing would be thrown. A number beyond the parameters fails like {3} with two given,
// and one too large for a 32-bit integer is reported the same way instead of wrapping round to a
// valid index.
TEST_F(LocalizationTest, BadPlaceholdersFailTheCall) {
  struct Case {
    const char* entry;
    LocalizeParameters parameters;
    const char* message;
  } cases[] = {
      {"Hi {name}", {"a"}, "localization: placeholder '{name}' in the text of 'key' is not a number"},
      {"Hi {}", {"a"}, "localization: placeholder '{}' in the text of 'key' is not a number"},
      {"Hi { }", {"a"}, "localization: placeholder '{ }' in the text of 'key' is not a number"},
      {"Hi {1 2}", {"a"}, "localization: placeholder '{1 2}' in the text of 'key' is not a number"},
      {"{0} {3}", {"a", "b"}, "localization: placeholder '{3}' in the text of 'key' has no parameter (2 given)"},
      {"{99999999999}",
       {"a"},
       "localization: placeholder '{99999999999}' in the text of 'key' has no parameter (1 given)"},
      // White space in a placeholder may be a line break: shown escaped, the error stays one line.
      {"Hi {a\r\nb}", {"a"}, "localization: placeholder '{a\\x0d\\x0ab}' in the text of 'key' is not a number"},
      {"{0} {\n7\n}",
       {"a", "b"},
       "localization: placeholder '{\\x0a7\\x0a}' in the text of 'key' has no parameter (2 given)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.entry);
    lua::Table table = lua.NewTable();
    table.Set("key", std::string(c.entry));
    l10n().InitContentTable(std::move(table));
    try {
      l10n().GetLocalizeValue("key", c.parameters);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The failed lookups must leave the Lua stack balanced, although each of them left by an
  // exception.
  EXPECT_EQ(Top(), 0);
}

// ---- parameters that are keys ------------------------------------------------------

TEST_F(LocalizationTest, ParametersThatAreKeysShowTranslated) {
  struct Case {
    const char* name;
    bool withDefault;
    LocalizeValue parameter;
    std::string expected;
  };
  // Each row puts its parameter into "[{0}]", so the brackets show exactly what was inserted, even
  // an empty text. A parameter found in neither table is shown as it is.
  std::vector<Case> cases;
  cases.push_back({"a key", false, "gold", "[Gold]"});
  cases.push_back({"not a key", false, "unknown", "[unknown]"});
  // An entry that exists but is empty counts as found, so the result is "[]" and not "[blank]";
  // with a default table, the next row, its text is used instead.
  cases.push_back({"a key with an empty entry", false, "blank", "[]"});
  cases.push_back({"empty entry, default table", true, "blank", "[Blank default]"});
  cases.push_back({"only in the default table", true, "silver", "[Silver]"});
  cases.push_back({"in neither table", true, "unknown", "[unknown]"});
  // The number is turned into the text "7" before the lookup, which is why the table below has the
  // key as a string.
  cases.push_back({"a number that is a key", false, 7, "[Seven]"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalizationSystem::ResetForTests();
    l10n().InitContentTable(Table(R"({p = "[{0}]", gold = "Gold", blank = "", ["7"] = "Seven"})"));
    if (c.withDefault) l10n().InitDefaultContentTable(Table(R"({blank = "Blank default", silver = "Silver"})"));
    EXPECT_EQ(l10n().GetLocalizeValue("p", {c.parameter}), c.expected);
  }
}

// A LocalizationParam carries a key with parameters of its own and is resolved from the inside
// out: gold gives Gold, reward gives "You got Gold", and p puts that in brackets. lastText keeps
// the result of the latest evaluation.
TEST_F(LocalizationTest, LocalizationParamIsLookedUpWhenShown) {
  l10n().InitContentTable(Table(R"({p = "[{0}]", reward = "You got {0}", gold = "Gold", title = "Title"})"));
  auto reward = std::make_shared<LocalizationParam>("reward", LocalizeParameters{"gold"});
  EXPECT_EQ(l10n().GetLocalizeValue("p", {reward}), "[You got Gold]");
  EXPECT_EQ(reward->lastText, "You got Gold");

  auto title = std::make_shared<LocalizationParam>("title");
  EXPECT_EQ(title->text(), "Title");
  EXPECT_EQ(l10n().GetLocalizeValue("p", {title}), "[Title]");
  // The override is added after title was created and shown, so a text stored at creation would
  // still read "Title" below.
  l10n().AddChangedTempData("en", "title", "New title");
  EXPECT_EQ(l10n().GetLocalizeValue("p", {title}), "[New title]");  // evaluated each time
  EXPECT_EQ(title->lastText, "New title");
}

// ---- named values ---------------------------------------------------------------------

TEST_F(LocalizationTest, NamedValuesFromALuaTable) {
  const char* content = R"({
    items = "You have {count} items", two = "{a}-{b}-{a}", pos = "{1}:{2}", gold = "Gold",
    extra = "Max {extraString}", ruby = "<ruby value=abc>x</ruby>{v}", same = "{n}{n}"
  })";
  // Named values need no matching count: unused names are ignored and unknown placeholders stay in
  // the text without an error. extraString does two jobs: it fills {extraString} and is also
  // appended to the end, even when it comes from the table itself, which gives "Max xx". Ruby is
  // converted in the entry's own text but not in an inserted value.
  struct Case {
    const char* key;
    const char* table;
    const char* extraString;
    std::string expected;
  } cases[] = {
      {"items", "{count = 2}", " (max)", "You have 2 items (max)"},
      {"items", "{count = 2}", "", "You have 2 items"},
      {"items", "{count = 2, unused = 1}", "", "You have 2 items"},
      {"items", "{}", "", "You have {count} items"},
      {"items", "{count = 'gold'}", "", "You have Gold items"},  // values are looked up
      {"two", "{a = 'x', b = 'y'}", "", "x-y-x"},
      {"pos", "{'A', 'B'}", "", "A:B"},         // numeric keys name "1", "2"
      {"extra", "{}", "gold", "Max Goldgold"},  // looked up in place, appended raw
      {"extra", "{extraString = 'x'}", "", "Max xx"},
      {"ruby", "{v = '<ruby value=a>b</ruby>'}", "", shell::RubyMarkup("abc", "x") + "<ruby value=a>b</ruby>"},
      {"same", "{n = 1.5}", "", "1.51.5"},
  };
  l10n().InitContentTable(Table(content));
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.table);
    // Taken before the table is made, so the reference of the table itself is part of the
    // comparison.
    const int before = lua.liveReferences();
    lua::Table values = Table(c.table);
    EXPECT_EQ(l10n().GetLocalizeWithMultiValueWithTable(c.key, std::move(values), c.extraString), c.expected);
    EXPECT_EQ(lua.liveReferences(), before);  // the table is released
  }
  // An empty handle is not the same as an empty Lua table: without a table the key comes back and
  // the extra text is dropped, while the {} row above still shows the entry.
  EXPECT_EQ(l10n().GetLocalizeWithMultiValueWithTable("items", {}, " (max)"), "items");
}

// Names are compared as texts, so the number key 1 and the string key '1' collide. An extraString
// in the table collides only with a non-empty argument; the test above passes an empty one with
// the same table key and succeeds.
TEST_F(LocalizationTest, DuplicateNamesFailTheCall) {
  l10n().InitContentTable(Table(R"({items = "You have {count} items"})"));
  struct Case {
    const char* table;
    const char* extraString;
    const char* message;
  } cases[] = {
      {"{[1] = 'a', ['1'] = 'b'}", "", "localization: duplicate parameter name '1' for 'items'"},
      {"{extraString = 'a'}", "b", "localization: duplicate parameter name 'extraString' for 'items'"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.table);
    const int before = lua.liveReferences();
    try {
      l10n().GetLocalizeWithMultiValueWithTable("items", Table(c.table), c.extraString);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The table has to be released on the way out of the exception too.
    EXPECT_EQ(lua.liveReferences(), before);
  }
  shell::LocalizeParamDict dict;
  dict.Add("count", 1);
  EXPECT_THROW(dict.Add("count", 2), std::runtime_error);
}

// Native callers fill the dictionary themselves, and its values may be LocalizationParam objects,
// which are looked up when the text is built: coins becomes Coins.
TEST_F(LocalizationTest, NamedValuesFromNativeCode) {
  l10n().InitContentTable(Table(R"({win = "{who} won {prize}", coins = "Coins"})"));
  shell::LocalizeParamDict dict;
  dict.Add("who", "Ann");
  dict.Add("prize", std::make_shared<LocalizationParam>("coins"));
  EXPECT_EQ(l10n().GetLocalizeWithMultiValue("win", dict), "Ann won Coins");
}

// ---- the translate switch -----------------------------------------------------------------

TEST_F(LocalizationTest, TranslateSwitchFollowsThePreference) {
  struct Case {
    // No value means that the preference is not stored at all, which counts as on. Of the stored
    // values, 1 and 5 turn translation on, 0 and -2 turn it off.
    std::optional<int> stored;
    bool translate;
  } cases[] = {{std::nullopt, true}, {1, true}, {5, true}, {0, false}, {-2, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "unset");
    // The preference is read when the service is constructed, so the old instance goes first and
    // the value is stored before l10n() makes the new one.
    LocalizationSystem::ResetForTests();
    engine::Preferences::DeleteAll();
    if (c.stored) engine::Preferences::SetInt(LocalizationSystem::kTranslateKeyPref, *c.stored);
    EXPECT_EQ(l10n().isTranslateKey(), c.translate);
  }
}

// With translation off the key comes back untouched: no ruby markup, no filled or appended
// parameters, no extra text. The loop over the log also rules out a count error, since the
// parameters are not looked at.
TEST_F(LocalizationTest, RawKeysWhenTranslationIsOff) {
  engine::Preferences::SetInt(LocalizationSystem::kTranslateKeyPref, 0);
  // The reset must follow SetInt, because the next l10n() call constructs a service that reads the
  // preference once.
  LocalizationSystem::ResetForTests();
  l10n().InitContentTable(Table(R"({pair = "{0} and {1}", items = "You have {count} items"})"));
  const std::string rubyKey = "<ruby value=" + kKana + ">" + kKanji + "</ruby>{0}";
  EXPECT_EQ(l10n().GetLocalizeValue(rubyKey, {"a", "b"}), rubyKey);
  EXPECT_EQ(l10n().GetLocalizeValue("pair", {"a", "b"}), "pair");
  EXPECT_EQ(l10n().GetLocalizeWithMultiValueWithTable("items", Table("{count = 2}"), " (max)"), "items");
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;

  engine::Preferences::SetInt(LocalizationSystem::kTranslateKeyPref, 1);
  EXPECT_EQ(l10n().GetLocalizeValue("pair", {"a", "b"}), "pair");  // read at construction ...
  l10n().UpdateTranslateKeyState();                                // ... and when asked to
  EXPECT_EQ(l10n().GetLocalizeValue("pair", {"a", "b"}), "a and b");
}

TEST_F(LocalizationTest, RubyInLookedUpTexts) {
  l10n().InitContentTable(Table("{read = '<ruby value=" + kKana + ">" + kKanji + "</ruby> {0}'}"));
  const std::string markup = l10n().GetLocalizeValue("read", {"!"});
  EXPECT_EQ(markup, shell::RubyMarkup(kKana, kKanji) + " !");
  // rfind from position 0 tests for a prefix. The prefix ends at the minus sign, so the check
  // fixes the order of the tags but not the computed width of the space that moves back over the
  // base text.
  EXPECT_EQ(markup.rfind("<space=0em>" + kKanji + "<sup><voffset=1em><space=-", 0), 0u) << markup;
}

// ---- errors reach a script as Lua errors ----------------------------------------------------

TEST_F(LocalizationTest, LookupErrorsReachTheCallingScript) {
  l10n().InitContentTable(Table(R"({bad = "Hi {name}", ok = "Hi {0}"})"));
  // The probe is a small Lua class whose Get calls the real service. SequencePart takes the list
  // part of the script's table, so {"Ann"} becomes parameter 0.
  lua::StaticClass(lua, "L10nProbe").Function("Get", [](const std::string& key, const lua::Table& params) {
    return LocalizationSystem::Instance().GetLocalizeValue(key, shell::ToLocalizeParameters(params.SequencePart()));
  });
  // The exception thrown in the lookup must cross the binding as a Lua error with its message
  // intact, so that a script can catch it. Texts and numbers from a Lua list both work as
  // parameters.
  Run(R"(
    assert(L10nProbe.Get("ok", {"Ann"}) == "Hi Ann")
    assert(L10nProbe.Get("ok", {5}) == "Hi 5")
    expect_error(function() L10nProbe.Get("bad", {"Ann"}) end,
                 "localization: placeholder '{name}' in the text of 'bad' is not a number")
  )");
}

}  // namespace
