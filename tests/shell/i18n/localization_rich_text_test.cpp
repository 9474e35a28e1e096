// The rich label that follows the language: its design-time text as key,
// the per-language font, the material rules, refresh through the
// service, and the failures it logs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "localized_text_fixture.h"

using i18ntest::LocalizedTextTest;
using shell::LocalizationRichText;
using shell::TextMaterialType;

namespace {

// The entries cover the lookup paths tested below: plain text, positional marks such as {0}, a
// named mark {count}, and {who}, which raises an error when only positional parameters are given.
constexpr const char* kTexts = R"({
  menu_title = "Main menu",
  greet = "Hello {0}, you have {1}",
  items = "You have {count} items",
  gold = "Gold",
  bad = "{who} won",
})";

class RichTextTest : public LocalizedTextTest {
 protected:
  // English is in effect unless a test calls Configure. The tests that do call it load their table
  // again afterwards, before making labels.
  RichTextTest() { Texts(kTexts); }
};

TEST_F(RichTextTest, EnglishLabelKeepsItsFontAndShowsTheEntryOfItsKey) {
  // Loaded before the label exists, so the comparisons below show that the label holds this same
  // font object: Arial@en already suits an English device.
  auto font = engine::BuiltinResources::Load<engine::Font>("Arial@en");
  LocalizationRichText* label = MakeLabel("menu_title");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->font(), font);
  EXPECT_EQ(label->fontName, "Arial");  // the default
  EXPECT_EQ(label->text(), "Main menu");
  ASSERT_TRUE(label->localizedKey());
  EXPECT_EQ(*label->localizedKey(), "menu_title");

  // Registered: a new table and a refresh show the new text.
  Texts(R"({menu_title = "Menu"})");
  l10n().OnSwitchLanguage();
  EXPECT_EQ(label->text(), "Menu");
  EXPECT_EQ(label->font(), font);
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

TEST_F(RichTextTest, FrenchDeviceLoadsTheFrenchFontOnceAndKeepsIt) {
  Configure("French");
  Texts(kTexts);
  LocalizationRichText* first = MakeLabel("menu_title");
  // The last argument names the scene object, which keeps this label apart from the first one,
  // made under the default name Title. Its design-time font is English, so both labels have to
  // switch.
  LocalizationRichText* second = MakeLabel("gold", "Arial@en", "", "Gold");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->font());
  EXPECT_EQ(first->font()->name, "Arial@fr");
  EXPECT_EQ(first->font()->sourcePath(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(second->font(), first->font());  // cached by the service
  EXPECT_EQ(l10n().GetFont("Arial"), first->font());
  // Held across the refresh, so the comparisons check for the same font object and not just an
  // equal name.
  const auto french = first->font();
  l10n().OnSwitchLanguage();
  EXPECT_EQ(first->font(), french);
  EXPECT_EQ(second->font(), french);
  EXPECT_EQ(first->text(), "Main menu");
  EXPECT_EQ(second->text(), "Gold");
}

TEST_F(RichTextTest, OwnFontNameIsLoadedForTheLanguage) {
  Configure("French");
  Texts(kTexts);
  // The family comes from fontName, not from the design-time font: Arial@en with fontName Title
  // becomes Title@fr, not Arial@fr.
  LocalizationRichText* label = MakeLabel("menu_title", "Arial@en", R"("fontName": "Title")");
  ASSERT_TRUE(label && label->font());
  EXPECT_EQ(label->font()->name, "Title@fr");
  // A font of the device's language already: kept.
  LocalizationRichText* kept = MakeLabel("menu_title", "Arial@fr", R"("fontName": "Title")", "Kept");
  ASSERT_TRUE(kept && kept->font());
  EXPECT_EQ(kept->font()->name, "Arial@fr");
}

TEST_F(RichTextTest, FontNamedWithoutLanguageIsReportedAndTheTextStillLocalized) {
  LocalizationRichText* label = MakeLabel("menu_title", "Plain");
  ASSERT_TRUE(label);
  // The name has no "@" and language part, so the label can't tell which language the font is for.
  // It keeps the font, logs one error and carries on with the lookup.
  EXPECT_EQ(label->font()->name, "Plain");
  EXPECT_EQ(label->text(), "Main menu");
  EXPECT_EQ(ErrorCount("the way using the font is wrong,font name is Plain, gamobject is Title (SceneObject)"), 1u)
      << luatest::Joined(log);
}

TEST_F(RichTextTest, LabelWithAKeyAndNoFontLogsAndRaisesKeepingItsText) {
  MakeCanvas();
  auto* go = engine::SceneObject::Create("Broken", true);
  go->transform()->SetParent(canvas->transform(), false);
  // Inactive while it is set up, so that Awake runs only once the text is there. Woken with empty
  // text, the label would have no key and would need no font, and nothing would be raised.
  go->SetActive(false);
  auto* label = go->AddComponent<LocalizationRichText>();
  label->SetText("menu_title");
  go->SetActive(true);  // wakes the label; the engine logs what its hook raised
  EXPECT_EQ(label->text(), "menu_title");
  // The failure shows up twice in the log: once from the label itself, and once from the engine,
  // which catches what Awake raised.
  EXPECT_EQ(ErrorCount("LocalizationRichText on 'Broken': the label has no font asset"), 1u) << luatest::Joined(log);
  EXPECT_EQ(ErrorCount("Exception in LocalizationRichText.Awake on 'Broken': the label has no font asset"), 1u)
      << luatest::Joined(log);

  // Checked again by a caller: the same.
  log.Clear();
  // Called directly, with no engine hook around it, so the exception reaches the caller. The log
  // was cleared first, so the count of one belongs to this call alone.
  EXPECT_THROW(label->CheckCurrentLanguage(), std::runtime_error);
  EXPECT_EQ(ErrorCount("LocalizationRichText on 'Broken': the label has no font asset"), 1u);
  EXPECT_EQ(label->text(), "menu_title");
}

TEST_F(RichTextTest, EmptyLabelHasNoKeyAndNeedsNoFont) {
  MakeCanvas();
  // Added to an active object, the label starts with empty text, which gives it no key.
  auto* label = engine::SceneObject::Create("Empty", true)->AddComponent<LocalizationRichText>();
  EXPECT_FALSE(label->localizedKey());
  EXPECT_EQ(label->fontName, "Arial");
  l10n().OnSwitchLanguage();
  EXPECT_EQ(label->text(), "");
  EXPECT_FALSE(label->font());
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

// A label left empty at design time has no key, yet it shows the device's
// language: its font switches, and a key set later shows in that font.
TEST_F(RichTextTest, ALabelWithoutAKeyStillTakesTheFontOfTheLanguage) {
  Configure("French");
  Texts(kTexts);
  LocalizationRichText* blank = MakeLabel("", "Arial@en", "", "Blank");
  ASSERT_TRUE(blank && blank->font());
  EXPECT_FALSE(blank->localizedKey());
  EXPECT_EQ(blank->font()->name, "Arial@fr");
  EXPECT_EQ(blank->text(), "");
  blank->SetTextValue("abc");
  // Moves the label off its own font, so that the refresh has something to undo: fontName is still
  // Arial, and Arial@fr comes back even though the label has no key.
  blank->SetFont(l10n().GetFont("Title"));  // some other font meanwhile
  l10n().OnSwitchLanguage();
  EXPECT_EQ(blank->font()->name, "Arial@fr");
  EXPECT_EQ(blank->text(), "abc");  // a text set directly is not blanked
  blank->SetTextKey("gold");
  EXPECT_EQ(blank->text(), "Gold");
  EXPECT_EQ(blank->font()->name, "Arial@fr");
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

TEST_F(RichTextTest, MaterialRules) {
  Configure("French");
  Texts(kTexts);
  const auto underlay = ResourceMaterial("Font/Underlay");
  ASSERT_TRUE(underlay);
  struct Case {
    const char* what;
    const char* fields;
    bool keepsUnderlay;  // else the font's own material
  } cases[] = {
      {"None", R"("fontSharedMaterial": {"resource": "Font/Underlay"})", false},
      {"Underlay_1", R"("textMaterialType": "Underlay_1", "fontSharedMaterial": {"resource": "Font/Underlay"})", true},
      {"Underlay_1 with its font's material", R"("textMaterialType": "Underlay_1")", false},
  };
  // The first case names no material type and so runs with None: the assigned underlay gives way
  // to the font's material. The last has the type but no material of its own, so it must end with
  // the material of the new French font, not that of Arial@en.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalizationRichText* label = MakeLabel("menu_title", "Arial@en", c.fields, c.what);
    ASSERT_TRUE(label);
    ASSERT_EQ(label->font()->name, "Arial@fr");
    ASSERT_TRUE(label->font()->material);
    EXPECT_EQ(label->font()->material->name, "SDF fr");
    // Raw pointers, because identity matters here: an equal copy of the material would not do.
    engine::Material* expected = c.keepsUnderlay ? underlay.get() : label->font()->material.get();
    EXPECT_EQ(label->fontSharedMaterial().get(), expected);
    EXPECT_EQ(label->materialInUse(), expected);
    l10n().OnSwitchLanguage();
    EXPECT_EQ(label->fontSharedMaterial().get(), expected);
    EXPECT_EQ(label->materialInUse(), expected);
  }

  // A label's own copy stays through a font change; None drops it.
  for (const char* type : {"Underlay_1", "None"}) {
    SCOPED_TRACE(type);
    LocalizationRichText* label =
        MakeLabel("menu_title", "Arial@fr", std::string(R"("textMaterialType": ")") + type + "\"", type);
    auto own = engine::Material::CopyOf(*label->fontSharedMaterial());
    label->SetFontMaterial(own);
    // On waking, a label keeps a font that already has the device's language, whatever fontName
    // says. A refresh does follow fontName, so Arial@fr becomes Title@fr here, and that is the
    // font change the copied material has to survive.
    label->fontName = "Title";
    l10n().OnSwitchLanguage();
    ASSERT_TRUE(label->font());
    EXPECT_EQ(label->font()->name, "Title@fr");
    // Checks both directions: with Underlay_1 the copy must still be in use, with None it must not
    // be.
    EXPECT_EQ(label->materialInUse() == own.get(), std::string(type) == "Underlay_1");
  }
}

TEST_F(RichTextTest, LiteralValueIsKeptThroughRefreshUntilAKeyIsSet) {
  LocalizationRichText* label = MakeLabel("menu_title");
  // Setting a literal drops the key, which is why the refresh has nothing to look up and leaves
  // the text alone.
  label->SetTextValue("abc");
  EXPECT_FALSE(label->localizedKey());
  l10n().OnSwitchLanguage();
  EXPECT_EQ(label->text(), "abc");
  label->SetTextKey("gold");
  // This table has no menu_title, so "Or" can only come from the key set just above.
  Texts(R"({gold = "Or"})");
  l10n().OnSwitchLanguage();
  EXPECT_EQ(label->text(), "Or");
}

// ---- script face ---------------------------------------------------------------------------

class RichTextScriptTest : public RichTextTest {
 protected:
  int references = 0;
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the scripts can rely on the
    // label. It sits at Canvas/Title, the path looked up below.
    ASSERT_TRUE(MakeLabel("menu_title"));
    // The baseline for the tests that compare against it later: a higher count would mean a
    // parameter table is still being held.
    references = lua.liveReferences();  // the text table
    Run(R"lua(label = SceneObject.Find("Canvas/Title"):GetComponent("LocalizationRichText"))lua");
  }
};

TEST_F(RichTextScriptTest, KeysWithPositionalParameters) {
  // String parameters go through the text table as well: "gold" has an entry and shows as "Gold",
  // while "Ann" has none and shows as it is. From a Lua table only the positional items count, so
  // n is ignored.
  Run(R"lua(
    label:SetTextKey("greet", "Ann", 5)
    assert(label.text == "Hello Ann, you have 5", label.text)
    label:SetTextKey("greet", "gold", nil)   -- a parameter is looked up; nil shows empty
    assert(label.text == "Hello Gold, you have ", label.text)
    label:SetTextKey(nil, "x")               -- no key: nothing
    assert(label.text == "Hello Gold, you have ", label.text)
    label:SetTextKeyByLuaTable("greet", {"Bob", 7, n = "not a parameter"})
    assert(label.text == "Hello Bob, you have 7", label.text)
    label:SetTextKey("menu_title")
    assert(label.text == "Main menu", label.text)
  )lua");
  EXPECT_EQ(lua.liveReferences(), references);
}

TEST_F(RichTextScriptTest, KeysWithNamedParametersAndTheirRefresh) {
  Run(R"lua(
    label:SetTextKeyWithMultiValue("items", {count = 2}, " (max)")
    assert(label.text == "You have 2 items (max)", label.text)
  )lua");
  EXPECT_EQ(lua.liveReferences(), references);  // the table was released
  Texts(R"({items = "{count} things"})");
  // The script's table was released after the call, so the label works from values it kept itself:
  // count 2 and the suffix " (max)" turn "{count} things" into "2 things (max)".
  l10n().OnSwitchLanguage();  // the named parameters again
  Run(R"lua(assert(label.text == "2 things (max)", label.text))lua");

  // An empty table is a plain lookup; a refresh then uses the positional
  // parameters the label held before.
  Texts(kTexts);
  // The order matters: the first call leaves "Ann" and 1 as positional parameters, and the call
  // with an empty table doesn't clear them. It shows the entry with {count} unfilled.
  Run(R"lua(
    label:SetTextKey("greet", "Ann", 1)
    label:SetTextKeyWithMultiValue("items", {})
    assert(label.text == "You have {count} items", label.text)
  )lua");
  Texts(R"({items = "{0}: {1}"})");
  l10n().OnSwitchLanguage();
  // The refresh fills "{0}: {1}" from the kept "Ann" and 1. The table now holds only items, so the
  // key gold finds no entry and is shown itself, in lower case.
  Run(R"lua(
    assert(label.text == "Ann: 1", label.text)
    label:SetTextKeyWithMultiValue("gold", nil)   -- no table: a plain key
    assert(label.text == "gold", label.text)
  )lua");
}

TEST_F(RichTextScriptTest, LookupErrorsReachTheScript) {
  // Without named parameters a placeholder must be a position, so {who} fails. In the second call
  // the suffix "b" takes the name extraString, which clashes with the same name in the table.
  Run(R"lua(
    expect_error(function() label:SetTextKey("bad", "x") end,
                 "placeholder '{who}' in the text of 'bad' is not a number")
    expect_error(function() label:SetTextKeyWithMultiValue("items", {count = 1, extraString = "a"}, "b") end,
                 "duplicate parameter name 'extraString' for 'items'")
  )lua");
  // The failed calls must release their tables too.
  EXPECT_EQ(lua.liveReferences(), references);
}

TEST_F(RichTextScriptTest, PropertiesEnumsAndRefresh) {
  // Enum values read back as plain numbers, so CommonText_26 compares equal to 4. FontSizeType
  // starts at 1, not 0. The font name is put back to Arial before the last refresh, which is why
  // the label ends with Arial@en.
  Run(R"lua(
    assert(label.fontName == "Arial")
    assert(label.sizeType == FontSizeType.None and FontSizeType.None == 1 and FontSizeType.SmallText_22 == 5)
    assert(label.textMaterialType == TextMaterialType.None and TextMaterialType.Underlay_1 == 1)
    label.sizeType = FontSizeType.CommonText_26
    label.textMaterialType = TextMaterialType.Underlay_1
    label.fontName = "Other"
    assert(label.sizeType == 4 and label.textMaterialType == 1 and label.fontName == "Other")
    label:SetTextValue("abc")
    label:OnSwitchLanguage()
    assert(label.text == "abc")
    label:SetTextKey("gold")
    label.fontName = "Arial"
    label:OnSwitchLanguage()
    assert(label.text == "Gold" and label.font.name == "Arial@en", label.font.name)
  )lua");
}

}  // namespace
