// ".font" files: built-in fonts that name a font installed on the system,
// with an optional material; references that would leave the system's
// font folder are refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "support/test_player.h"

namespace {

namespace BuiltinResources = engine::BuiltinResources;
using engine::Package;

// Puts a .font file into a real folder package and loads it through BuiltinResources, so the tests
// see the complete error text and the material lookup as well as the font itself.
class FontReferenceTest : public ::testing::Test {
 protected:
  FontReferenceTest() { dir.Write("app/settings.json", "{}"); }
  ~FontReferenceTest() override { Package::SetCurrent(nullptr); }
  // The font made from a .font file with this content; `error` what went wrong.
  std::shared_ptr<engine::Font> Load(const std::string& json, std::string* error) {
    // The path is the same on every call while the content changes, and loaded resources are
    // cached. Opening a new package and making it current must therefore be enough for the
    // rewritten file to be read, even while a test still holds the earlier font.
    dir.Write("app/Resources/Arial@en.font", json);
    dir.Write("app/Resources/Font/SDF.mat", R"({"shader": "UI/Distance Field"})");
    Package::SetCurrent(Package::Open((dir.path() / "app").string(), nullptr));
    // The cast turns an asset of another type into null, so a null result alone does not tell why
    // loading failed; the error string does.
    return std::dynamic_pointer_cast<engine::Font>(BuiltinResources::Load("Arial@en", "Font", error));
  }
  testsupport::TempDir dir;
};

TEST_F(FontReferenceTest, NamesAnInstalledFontAndItsMaterial) {
  std::string error;
  auto font = Load(R"({"file": "dejavu/DejaVuSans.ttf", "material": "Font/SDF"})", &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->name, "Arial@en");  // the asset's name, not the file's
  EXPECT_EQ(font->sourcePath(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The size shows that data() holds the font file itself, not the few bytes of JSON that refer to
  // it.
  EXPECT_GT(font->data().size(), 10000u);
  ASSERT_TRUE(font->material);
  EXPECT_EQ(font->material->shaderName, "UI/Distance Field");
  // A second load without rewriting the file must return the same object from the cache.
  EXPECT_EQ(BuiltinResources::Load<engine::Font>("Arial@en"), font);

  font = Load(R"({"file": "droid/DroidSansFallbackFull.ttf"})", &error);
  ASSERT_TRUE(font) << error;
  EXPECT_FALSE(font->material);
  EXPECT_EQ(font->faceIndex(), 0);
}

// A family is looked up through fontconfig; in a collection the face of
// that family is chosen, not the file's first.
TEST_F(FontReferenceTest, NamesAnInstalledFamily) {
  // The second row shows that case does not matter in a family name. The three CJK families live
  // in one .ttc file, so the path cannot tell them apart and only the index does; a lookup that
  // always took the first face would fail for KR and SC.
  struct Case {
    const char* family;
    const char* path;
    int index;
  } cases[] = {
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
      {"dejavu sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
      {"Noto Sans CJK JP", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
      {"Noto Sans CJK KR", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 1},
      {"Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::string error;
    // The family is pasted into the JSON without escaping, so names in the table must not contain
    // quotes or backslashes.
    auto font = Load(std::string(R"({"family": ")") + c.family + "\"}", &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->sourcePath(), c.path);
    EXPECT_EQ(font->faceIndex(), c.index);
  }
}

TEST_F(FontReferenceTest, BadReferencesAreErrorsNamingTheFont) {
  // Naming both a file and a family gives the same error as naming neither. The path
  // "dejavu/../../x.ttf" starts inside the font folder but climbs out of it: one step down, two
  // up.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"{oops", "a .font file is a JSON object {\"file\": ...}"},
      {"{\"file\": 3}", "\"file\" must name a font file"},
      {"{\"name\": \"x\"}", "unknown key 'name' (a .font has \"file\" or \"family\", and \"material\")"},
      {"{}", "a .font names either a \"file\" or a \"family\""},
      {"{\"file\": \"dejavu/DejaVuSans.ttf\", \"family\": \"DejaVu Sans\"}",
       "a .font names either a \"file\" or a \"family\""},
      {"{\"family\": \"\"}", "\"family\" must name a font family"},
      {"{\"family\": \"No Such Family Sans\"}", "no installed font of the family 'No Such Family Sans'"},
      {"{\"file\": \"../../../etc/passwd\"}",
       "\"file\" '../../../etc/passwd' must be a path inside /usr/share/fonts/truetype/"},
      {"{\"file\": \"/etc/passwd\"}", "\"file\" '/etc/passwd' must be a path inside /usr/share/fonts/truetype/"},
      {"{\"file\": \"dejavu/../../x.ttf\"}",
       "\"file\" 'dejavu/../../x.ttf' must be a path inside /usr/share/fonts/truetype/"},
      {"{\"file\": \"\"}", "\"file\" '' must be a path inside /usr/share/fonts/truetype/"},
      {"{\"file\": \"dejavu/missing.ttf\"}", "cannot open /usr/share/fonts/truetype/dejavu/missing.ttf"},
      {"{\"file\": \"dejavu/DejaVuSans.ttf\", \"material\": \"Font/None\"}", "no material 'Font/None'"},
      {"{\"file\": \"dejavu/DejaVuSans.ttf\", \"material\": 1}", "\"material\" must name a material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(Load(c.json, &error));
    // The rows hold just the last part of the message. The part before it names the resource, its
    // file in the package and the font, and is the same for all of them.
    EXPECT_EQ(error, std::string("Resources 'Arial@en' (Resources/Arial@en.font): Font 'Arial@en': ") + c.error);
  }
}

}  // namespace
