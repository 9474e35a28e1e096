// Fonts reach the layout from the package's built-in resources (named as
// the localization names them, "Arial@en"), from a file path, or not at
// all with a clear error.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_glyphs.h"
#include "engine/ui/text/text_layouter.h"
#include "support/test_player.h"

using namespace engine;

namespace {

std::string SansBytes() {
  std::ifstream in(DefaultFonts::kSansPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int QuadsOf(const std::shared_ptr<Font>& font, std::string_view text) {
  TextSettings s;
  s.font = font;
  s.generationExtents = {500, 100};
  TextLayouter generator;
  generator.Populate(text, s);
  return generator.layout().quadCount();
}

}  // namespace

TEST(FontSourcesTest, ALocalizedFontFromTheBuiltInResourcesKeepsItsNameAndLaysOut) {
  testsupport::TempDir dir;
  dir.Write("pkg/settings.json", "{}");
  dir.Write("pkg/Resources/Font/Arial@en.ttf", SansBytes());
  Package::SetCurrent(Package::Open((dir.path() / "pkg").string(), nullptr));
  auto font = BuiltinResources::Load<Font>("Font/Arial@en");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "Arial@en");
  EXPECT_EQ(QuadsOf(font, "Hi there"), 7);
  Package::SetCurrent(nullptr);
}

TEST(FontSourcesTest, AFontFileByPathLaysOut) {
  std::string error;
  auto font = Font::FromFile(DefaultFonts::kSansPath, &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(QuadsOf(font, "abc"), 3);
}

TEST(FontSourcesTest, BytesFreeTypeCannotReadAreAClearError) {
  // The asset only checks the file's signature; the face is opened for layout.
  std::string bytes = SansBytes().substr(0, 64);
  auto font = std::make_shared<Font>("Cut", bytes);
  std::string error;
  EXPECT_EQ(FontGlyphs::For(font, &error), nullptr);
  EXPECT_EQ(error, "Font 'Cut': FreeType cannot read the font file");
}
