// What a localized rich label with ruby shows, in two languages, with the
// demo package's fonts; and the demo package's font for every language.
#include <gtest/gtest.h>

#include <string>

#include "support/expect_png.h"
#include "engine/ui/snapshot/snapshot.h"
#include "localized_text_fixture.h"

using i18ntest::LocalizedTextTest;
using shell::LocalizationRichText;

namespace {

class DemoFontsTest : public LocalizedTextTest {
 protected:
  void UseDemo() { UsePackage(std::string(APPCRADLE_SOURCE_DIR) + "/demo/package"); }

  // A label with the text of "prize" in the device's language.
  void ExpectPicture(const std::string& language, const char* entry, const std::string& png) {
    Configure(language);
    UseDemo();
    Texts(std::string("{prize = '") + entry + "'}");
    LocalizationRichText* label = MakeLabel("prize", "Arial@en", R"("fontSize": 28, "alignment": "MiddleCenter")");
    ASSERT_TRUE(label && label->font());
    EXPECT_EQ(label->font()->name, "Arial@" + l10n().GetResourceName());
    auto picture = engine::Snapshot::Render();
    ASSERT_TRUE(picture);
    testsupport::ExpectMatchesPng(*picture, "tests/shell/i18n/expected", png);
    for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
  }
};

TEST_F(DemoFontsTest, RubyOverItsBaseInEnglish) {
  // The markup spaces ruby for full-width bases.
  ExpectPicture("English", "Prize: <ruby value=きん>金</ruby> x5", "l10n_ruby_en.png");
}

TEST_F(DemoFontsTest, RubyOverItsBaseInJapanese) {
  ExpectPicture("Japanese", "<ruby value=かんじ>漢字</ruby>の本", "l10n_ruby_ja.png");
}

TEST_F(DemoFontsTest, DemoPackageHasAFontForEveryLanguage) {
  for (const char* language : {"English", "French", "German", "Italian", "Portuguese", "Russian", "Spanish",
                               "Japanese", "Korean", "Chinese", "ChineseSimplified"}) {
    SCOPED_TRACE(language);
    Configure(language);
    UseDemo();
    auto font = l10n().GetFont("Arial");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "Arial@" + l10n().GetResourceName());
    const bool cjk = l10n().CurrentLanguage() == "ja" || l10n().CurrentLanguage() == "ko" ||
                     l10n().CurrentLanguage().rfind("zh", 0) == 0;
    EXPECT_EQ(font->sourcePath(), cjk ? "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
                                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  }
}

}  // namespace
