// What a localized rich label with ruby shows, in two languages, with the
// demo package's fonts; and the demo package's font for every language.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/snapshot/snapshot.h"
#include "localized_text_fixture.h"
#include "support/expect_png.h"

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
  // Chinese, Japanese and Korean each get the Noto CJK face made for them
  // (one collection file), the others DejaVu Sans.
  const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  struct Case {
    const char* language;
    std::string path;
    int face;
  } cases[] = {{"English", dejavu, 0},         {"French", dejavu, 0},     {"German", dejavu, 0},
               {"Italian", dejavu, 0},         {"Portuguese", dejavu, 0}, {"Russian", dejavu, 0},
               {"Spanish", dejavu, 0},         {"Japanese", noto, 0},     {"Korean", noto, 1},
               {"ChineseSimplified", noto, 2}, {"Chinese", noto, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Configure(c.language);
    UseDemo();
    auto font = l10n().GetFont("Arial");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "Arial@" + l10n().GetResourceName());
    EXPECT_EQ(font->sourcePath(), c.path);
    EXPECT_EQ(font->faceIndex(), c.face);
  }
}

}  // namespace
