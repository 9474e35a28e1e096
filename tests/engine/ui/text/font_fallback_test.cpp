// Each character is drawn by the first face that has it: the label's font,
// then the installed faces fontconfig sorts for the device's language; a
// character none has is the font's missing-glyph box, reported once.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/fallback_faces.h"
#include "engine/ui/text/font_face.h"
#include "engine/ui/text/font_glyphs.h"
#include "engine/ui/text/text_layouter.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

std::shared_ptr<Font> Droid() {
  static auto font = Font::FromFile(DefaultFonts::kFallbackPath, nullptr);
  return font;
}

class FontFallbackTest : public testsupport::PlatformTest {
 protected:
  // The name of the face that draws `c` in a label of `font` on a device
  // set to `language`.
  std::string FaceOf(const std::shared_ptr<Font>& font, const char* language, char32_t c) {
    Reconfigure({std::string("device.system_language=") + language});
    auto glyphs = FontGlyphs::For(font, nullptr);
    if (!glyphs) return "no glyphs";
    return glyphs->face(glyphs->GetGlyph(c, 20, FontStyle::Normal).face)->name();
  }
};

TEST_F(FontFallbackTest, EachCharacterComesFromTheFirstFaceThatHasIt) {
  struct Case {
    const char* font;
    const char* language;
    char32_t character;
    const char* face;
  } cases[] = {
      // The label's own font wherever it has the character.
      {"DejaVu", "English", U'A', "DejaVuSans"},
      {"DejaVu", "Japanese", U'7', "DejaVuSans"},
      {"DejaVu", "French", U'\u00E9', "DejaVuSans"},
      // Han characters from the face made for the device's language.
      {"DejaVu", "Japanese", U'漢', "Noto Sans CJK JP"},
      {"DejaVu", "ChineseSimplified", U'漢', "Noto Sans CJK SC"},
      {"DejaVu", "ChineseTraditional", U'漢', "Noto Sans CJK TC"},
      {"DejaVu", "Chinese", U'漢', "Noto Sans CJK TC"},
      {"DejaVu", "Korean", U'漢', "Noto Sans CJK KR"},
      {"DejaVu", "Japanese", U'か', "Noto Sans CJK JP"},
      // Hangul on every device.
      {"DejaVu", "Korean", U'한', "Noto Sans CJK KR"},
      {"DejaVu", "Japanese", U'안', "Noto Sans CJK JP"},
      {"DejaVu", "English", U'안', "Noto Sans CJK JP"},
      // A CJK font without Basic Latin: Latin letters and digits from a face that has them.
      {"Droid", "Japanese", U'H', "Noto Sans CJK JP"},
      {"Droid", "Japanese", U'1', "Noto Sans CJK JP"},
      {"Droid", "Korean", U'e', "Noto Sans CJK KR"},
      {"Droid", "Japanese", U'漢', "DroidSansFallbackFull"},
      {"Droid", "English", U'Z', "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " on " + c.language + ", U+" + std::to_string(static_cast<int>(c.character)));
    auto font = std::string(c.font) == "Droid" ? Droid() : DefaultFonts::Sans();
    ASSERT_TRUE(font);
    EXPECT_EQ(FaceOf(font, c.language, c.character), c.face);
  }
}

TEST_F(FontFallbackTest, LanguagesMapToFontconfigTags) {
  EXPECT_EQ(FontLanguageTag(DeviceLanguage::Japanese), "ja");
  EXPECT_EQ(FontLanguageTag(DeviceLanguage::Korean), "ko");
  EXPECT_EQ(FontLanguageTag(DeviceLanguage::ChineseSimplified), "zh-cn");
  EXPECT_EQ(FontLanguageTag(DeviceLanguage::Chinese), "zh-tw");
  EXPECT_EQ(FontLanguageTag(DeviceLanguage::Unknown), "en");
}

// "Hello 123 漢字 안녕" in a label of a CJK font on a Japanese device: every
// character has a glyph, none is the box.
TEST_F(FontFallbackTest, AMixedLabelHasNoMissingGlyph) {
  Reconfigure({"device.system_language=Japanese"});
  LogCapture log;
  TextSettings s;
  s.font = Droid();
  s.fontSize = 20;
  s.generationExtents = {600, 100};
  TextLayouter generator;
  generator.Populate("Hello 123 漢字 안녕", s);
  EXPECT_EQ(generator.layout().quadCount(), 12);
  EXPECT_TRUE(log.texts().empty()) << log.texts().front();
  for (const TextQuad& q : generator.layout().quads) EXPECT_GT(q.right - q.left, 2);
}

TEST_F(FontFallbackTest, ACharacterNoFaceHasIsTheBoxAndReportedOnce) {
  LogCapture log;
  auto glyphs = FontGlyphs::For(DefaultFonts::Sans(), "en", nullptr);
  const char32_t unassigned = 0x10FFF0;  // a private use character no installed font has
  const Glyph& g = glyphs->GetGlyph(unassigned, 20, FontStyle::Normal);
  EXPECT_EQ(g.face, 0);
  EXPECT_GT(g.width, 0);  // the box is drawn
  glyphs->GetGlyph(unassigned, 24, FontStyle::Bold);
  glyphs->GetGlyph(unassigned, 20, FontStyle::Normal);
  ASSERT_EQ(log.texts().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.texts()[0], "Font 'DejaVuSans': no installed font has U+10FFF0; it is drawn as the missing-glyph box");
}

// A line drawn in a fallback face is as tall as that face needs; the
// font's own face still sets the least height.
TEST_F(FontFallbackTest, LineHeightsCountTheFacesUsedOnTheLine) {
  Reconfigure({"device.system_language=Japanese"});
  TextSettings s;
  s.font = DefaultFonts::Sans();
  s.fontSize = 20;
  s.generationExtents = {600, 300};
  TextLayouter generator;
  auto glyphs = FontGlyphs::For(s.font, nullptr);
  const float own = glyphs->LineMetrics(20).lineHeight;
  const uint8_t cjk = glyphs->GetGlyph(U'漢', 20, FontStyle::Normal).face;
  ASSERT_NE(cjk, 0);
  const float fallback = glyphs->LineMetrics(20, cjk).lineHeight;
  ASSERT_GT(fallback, own);
  generator.Populate("abc\n漢字\nabc 漢", s);
  const TextLayout& l = generator.layout();
  ASSERT_EQ(l.lineCount(), 3);
  EXPECT_EQ(l.lines[0].height, own);
  EXPECT_EQ(l.lines[1].height, fallback);
  EXPECT_EQ(l.lines[2].height, fallback);
}

}  // namespace
