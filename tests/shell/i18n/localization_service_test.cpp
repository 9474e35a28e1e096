// The service around the lookups: the language chosen from the device, the
// resource name and fonts, the registered labels, and the script face.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/scene_object.h"
#include "localization_fixture.h"
#include "shell/bindings.h"
#include "shell/i18n/localization_rich_text.h"

using i18ntest::LocalizationTest;
using shell::LocalizationSystem;

namespace {

// Drives the localization service through its inputs: the device's language, the current package
// and the labels registered with it. The font tests build small packages that hold just the fonts
// they name, so a font that turns up must come from that package or from the service's cache. The
// label tests register a subclass that merely records its object's name, which makes the order,
// repeats and failures of a refresh visible. ClearAll forgets fonts and labels alike, and the
// tests use it to start again.
TEST_F(LocalizationTest, LanguageCodeComesFromTheDevice) {
  struct Case {
    const char* device;
    const char* code;
    const char* resource;
  } cases[] = {
      {"Chinese", "zh-Hant", "zh-Hant"},  // reported without a script
      {"ChineseSimplified", "zh-Hans", "zh-Hans"},
      {"ChineseTraditional", "en", "en"},
      {"French", "fr", "fr"},
      {"German", "de", "de"},
      {"Italian", "it", "it"},
      {"Japanese", "ja", "ja"},
      {"Korean", "ko", "ko"},
      {"Portuguese", "pt", "pt"},
      {"Russian", "ru", "ru"},
      {"Spanish", "es", "es"},
      {"English", "en", "en"},
      {"Dutch", "en", "en"},
      {"Unknown", "en", "en"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.device);
    SetLanguage(c.device);
    // Cleared after the switch, so the two entries counted below come from the service settling on
    // its language. Asking for the resource name and the font asset must add none.
    log.Clear();
    EXPECT_EQ(l10n().CurrentLanguage(), c.code);
    EXPECT_EQ(l10n().GetResourceName(), c.resource);
    EXPECT_EQ(l10n().FontAssetname(), std::string("Font/FontBank/") + c.resource + ".asset");
    ASSERT_EQ(log.entries().size(), 2u) << luatest::Joined(log);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Info);
    EXPECT_EQ(log.texts()[0], std::string("Current Language:") + c.device);
    EXPECT_EQ(log.texts()[1], std::string("Current Language Selected:") + c.code);
  }
}

TEST_F(LocalizationTest, LanguageIsFixedWhenTheServiceIsMade) {
  // This first use makes the service while the device still has its initial language. Without it,
  // the service would be made after the override and start out French.
  EXPECT_EQ(l10n().CurrentLanguage(), "en");
  engine::Settings settings = engine::Settings::Parse(i18ntest::kSettings, "test.json");
  settings.ApplyOverride("device.system_language=French");
  engine::Platform::Configure(settings, {"/pkg", "", ""});
  // The platform now reports French, but the service keeps the code it chose when it was made.
  EXPECT_EQ(l10n().CurrentLanguage(), "en");
  EXPECT_EQ(l10n().fontPath, "Font/Font");
}

// ---- fonts ---------------------------------------------------------------------------

class LocalizationFontTest : public LocalizationTest {
 protected:
  // The current package is global and would leak into the next test. The destructor's body runs
  // before the members are destroyed, so the package is let go while dir still exists.
  ~LocalizationFontTest() override { engine::Package::SetCurrent(nullptr); }

  // A package whose built-in resources hold these fonts (and nothing else).
  void UsePackage(const std::vector<std::string>& fonts) {
    // Read once and shared by every package. All fonts have the same bytes, so the tests can tell
    // them apart only by name.
    static const std::string bytes = [] {
      std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      return s.str();
    }();
    // An unreadable file gives an empty string and stops here. A fatal assertion only leaves this
    // function, so the calling test goes on.
    ASSERT_FALSE(bytes.empty());
    // A new folder for each call, pkg1, then pkg2, so fonts written for an earlier package do not
    // show up in a later one.
    const std::string folder = "pkg" + std::to_string(++packages_);
    dir.Write(folder + "/settings.json", "{}");
    for (auto& name : fonts) dir.Write(folder + "/Resources/" + name + ".ttf", bytes);
    engine::Package::SetCurrent(engine::Package::Open((dir.path() / folder).string(), nullptr));
    ASSERT_TRUE(engine::Package::Current());
  }

  testsupport::TempDir dir;
  int packages_ = 0;
};

TEST_F(LocalizationFontTest, FontOfTheResourceNameIsLoadedOnceAndCached) {
  UsePackage({"Arial@en", "Arial@fr"});
  auto font = l10n().GetFont("Arial");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "Arial@en");
  // The same object again, not just a font of the same name.
  EXPECT_EQ(l10n().GetFont("Arial"), font);
}

TEST_F(LocalizationFontTest, FrenchDeviceLoadsTheFrenchFont) {
  SetLanguage("French");
  UsePackage({"Arial@en", "Arial@fr"});
  auto font = l10n().GetFont("Arial");
  ASSERT_TRUE(font);
  // The package holds both fonts, so the name shows which one was chosen rather than which one was
  // available.
  EXPECT_EQ(font->name, "Arial@fr");
}

TEST_F(LocalizationFontTest, MissingFontStaysMissingUntilClearAll) {
  UsePackage({});
  EXPECT_FALSE(l10n().GetFont("Arial"));
  // Now the font could be found. The lookup below still fails because the service remembers the
  // miss as well as the hits, until ClearAll drops both.
  UsePackage({"Arial@en"});
  EXPECT_FALSE(l10n().GetFont("Arial"));  // not retried
  l10n().ClearAll();
  auto font = l10n().GetFont("Arial");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "Arial@en");
  // A font that is not there counts as an ordinary result and is not logged as an error.
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

// ---- registered labels ---------------------------------------------------------------------

class RecordingLabel : public shell::LocalizationRichText {
 public:
  // Has to be set before the label is refreshed, since OnSwitchLanguage uses it unchecked.
  std::vector<std::string>* calls = nullptr;
  std::function<void()> action;
  // Replaces the label's own refresh, so no key, text or font is needed. The name is recorded
  // before the action runs, so a label that throws still appears in the list.
  void OnSwitchLanguage() override {
    calls->push_back(sceneObject()->name);
    if (action) action();
  }
};

class LocalizationLabelTest : public LocalizationTest {
 protected:
  // On an inactive object: the label has not woken, so it has not
  // registered itself; the tests register it.
  RecordingLabel* Label(const std::string& name) {
    auto* go = engine::SceneObject::Create(name, true);
    go->SetActive(false);
    auto* label = go->AddComponent<RecordingLabel>();
    label->calls = &calls;
    return label;
  }
  std::vector<std::string> Refresh() {
    // Emptied first, so the result covers one refresh only.
    calls.clear();
    l10n().OnSwitchLanguage();
    return calls;
  }
  std::vector<std::string> calls;
};

using Names = std::vector<std::string>;

TEST_F(LocalizationLabelTest, RegisteredLabelsRefreshInOrder) {
  auto* a = Label("a");
  auto* b = Label("b");
  auto* c = Label("c");
  l10n().AddLocalizationText(a);
  l10n().AddLocalizationText(b);
  l10n().AddLocalizationText(c);
  l10n().AddLocalizationText(a);  // no duplicate check
  l10n().AddLocalizationText(nullptr);
  // "a" was registered twice and is refreshed twice, each time in its place; the null added last
  // leaves no trace.
  EXPECT_EQ(Refresh(), (Names{"a", "b", "c", "a"}));

  engine::Object::DestroyImmediate(b->sceneObject());
  // Nobody took "b" off the list: the service itself passes over labels that have been destroyed.
  EXPECT_EQ(Refresh(), (Names{"a", "c", "a"}));

  calls.clear();
  // Called directly because Refresh goes through OnSwitchLanguage; this call has to reach the same
  // labels in the same order.
  l10n().UpdateTranslateKeyState();
  EXPECT_EQ(calls, (Names{"a", "c", "a"}));

  l10n().ClearAll();
  EXPECT_EQ(Refresh(), Names{});
}

TEST_F(LocalizationLabelTest, AFailingLabelDoesNotStopTheOthers) {
  auto* a = Label("a");
  a->action = [] { throw std::runtime_error("the way using the font is wrong"); };
  auto* b = Label("b");
  l10n().AddLocalizationText(a);
  l10n().AddLocalizationText(b);
  try {
    // Not through Refresh, which would lose its return value to the exception; calls is read
    // afterwards instead.
    l10n().OnSwitchLanguage();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the way using the font is wrong");
  }
  // "b" comes after the label that threw, so the service works through the whole list before it
  // lets the error out.
  EXPECT_EQ(calls, (Names{"a", "b"}));
}

TEST_F(LocalizationLabelTest, LabelsChangingTheListWhileRefreshing) {
  auto* a = Label("a");
  auto* d = Label("d");
  auto* e = Label("e");
  a->action = [&] { l10n().AddLocalizationText(d); };
  // Empties the list while the service is still going through it, which must not disturb the
  // refresh in progress.
  e->action = [&] { l10n().ClearAll(); };
  l10n().AddLocalizationText(a);
  EXPECT_EQ(Refresh(), (Names{"a"}));  // a label added now waits for the next refresh
  // Otherwise the next refresh would register "d" a second time.
  a->action = nullptr;
  l10n().AddLocalizationText(e);
  // "d" stands before "e" because it was added during the first refresh, ahead of the line above.
  EXPECT_EQ(Refresh(), (Names{"a", "d", "e"}));
  // The ClearAll made by "e" took effect once that refresh was over.
  EXPECT_EQ(Refresh(), Names{});
}

TEST_F(LocalizationLabelTest, ManyDestroyedLabelsAreNotRefreshed) {
  for (int i = 0; i < 300; ++i) {
    auto* label = Label("gone" + std::to_string(i));
    l10n().AddLocalizationText(label);
    // Destroyed straight after being registered, so the service is left with a long run of dead
    // labels, and the refresh must reach none of them.
    engine::Object::DestroyImmediate(label->sceneObject());
  }
  l10n().AddLocalizationText(Label("kept"));
  EXPECT_EQ(Refresh(), (Names{"kept"}));
}

// ---- script face ------------------------------------------------------------------------------

TEST_F(LocalizationTest, ScriptsReadTheLanguage) {
  SetLanguage("Japanese");
  shell::BindLocalization(lua);
  // Scripts see the language as a property they can read, and assigning to it raises an error
  // instead of switching the service.
  Run(R"(
    assert(LocalizationSystem.CurrentLanguage == "ja", LocalizationSystem.CurrentLanguage)
    expect_error(function() LocalizationSystem.CurrentLanguage = "en" end, "read-only")
  )");
}

}  // namespace
