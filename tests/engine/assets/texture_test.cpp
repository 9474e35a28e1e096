/*
 * Exercises the asset types on small inputs built in memory and on one installed font file:
 * textures decoded from and encoded to images, sprites cut from a texture, the JSON forms of
 * sprite settings and materials, fonts, and the registry that turns a type name, an asset name and
 * bytes into an object. Failures arrive in an error string or in the log, and the tests compare
 * the text, in places just its beginning. One test changes the global image limits and sets the
 * defaults again at its end.
 */
#include <gtest/gtest.h>

#include "asset_test_util.h"
#include "engine/assets/asset_limits.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"

namespace {

using engine::Rect;
using engine::Rgba8;
using engine::Sprite;
using engine::SpriteSettings;
using engine::Texture;

TEST(Texture, DecodesPngWithRowsBottomUp) {
  // Starts at another size than the image, so the load has to replace the dimensions as well as
  // the pixels.
  Texture texture(2, 2, "t");
  ASSERT_TRUE(texture.LoadImage(assettest::Png(3, 2)));
  EXPECT_EQ(texture.width(), 3);
  EXPECT_EQ(texture.height(), 2);
  EXPECT_EQ(texture.pixels().size(), 3u * 2 * 4);
  // (0, 0) is the bottom-left pixel: the file's last row.
  EXPECT_EQ(texture.GetPixel(0, 0), (Rgba8{0, 40, 200, 255}));
  // Row 1 of the texture is the file's top row, y = 0, so Pattern gives {2 * 40, 0, 200, 255 - 2}.
  EXPECT_EQ(texture.GetPixel(2, 1), (Rgba8{80, 0, 200, 253}));
  EXPECT_EQ(texture.GetPixel(9, -4), texture.GetPixel(2, 0));  // clamped to the edge
}

TEST(Texture, DecodesJpeg) {
  auto texture = Texture::FromImage("photo", assettest::Jpeg(8, 4, 200, 30, 90), nullptr);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 8);
  EXPECT_EQ(texture->height(), 4);
  Rgba8 c = texture->GetPixel(3, 2);
  // JPEG is lossy, so the colours may be off by a few steps. It stores no alpha, which must be
  // filled in as 255.
  EXPECT_NEAR(c.r, 200, 6);
  EXPECT_NEAR(c.g, 30, 6);
  EXPECT_NEAR(c.b, 90, 6);
  EXPECT_EQ(c.a, 255);
}

TEST(Texture, UndecodableDataLeavesTheTextureAndLogsOnce) {
  const std::string png = assettest::Png(4, 4);
  // The inputs are an empty string, plain text, a PNG cut in half, and the start of a GIF, which
  // is an image format but not one of the accepted two. The GIF string needs its explicit length
  // because it contains zero bytes.
  for (const std::string& bad : {std::string(), std::string("definitely not an image"), png.substr(0, png.size() / 2),
                                 std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)}) {
    Texture texture(2, 1, "icon");
    // This pixel and the 2x1 size are the witnesses that a failed load changes nothing.
    texture.SetPixel(1, 0, {1, 2, 3, 4});
    engine::LogCapture log;
    EXPECT_FALSE(texture.LoadImage(bad));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.texts()[0].rfind("Texture.LoadImage 'icon': ", 0), 0u) << log.texts()[0];
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(texture.GetPixel(1, 0), (Rgba8{1, 2, 3, 4}));
  }
  std::string error;
  EXPECT_FALSE(Texture::FromImage("x", "garbage", &error));
  EXPECT_EQ(error.rfind("not a decodable PNG or JPEG image", 0), 0u) << error;
}

// The start of a PNG: its signature and a header claiming w x h RGBA pixels
// (what a decoder reads before it allocates).
std::string PngHeader(uint32_t w, uint32_t h) {
  // PNG stores its numbers high byte first, so the little-endian U32 of the test helpers does not
  // fit here.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string ihdr = "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
  // The length 13 covers width, height and the five bytes after them, 4 + 4 + 5, but not the
  // "IHDR" type. A zero checksum follows, then an IEND chunk with length 0 and a zero checksum.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(0) + be32(0) + "IEND" + be32(0);
}

TEST(Texture, AnImageLargerThanThePixelCapIsRefusedBeforeItIsDecoded) {
  const engine::AssetLimits defaults;
  engine::AssetLimits hundred = defaults;
  hundred.maxImagePixels = 100;
  struct Case {
    const char* what;
    engine::AssetLimits limits;
    std::string bytes;
    const char* error;  // "" when it decodes
  };
  // The default cap is 4096 * 4096 = 16777216 pixels, so 4096 x 4097 is 4096 pixels too many. The
  // cap itself is allowed: with a limit of 100, 10 x 10 decodes and 10 x 11 = 110 does not.
  const Case cases[] = {
      {"a huge picture claimed by a tiny file", defaults, PngHeader(16384, 16384),
       "image of 16384 x 16384 pixels is larger than 16777216 pixels"},
      {"one row past the cap", defaults, PngHeader(4096, 4097),
       "image of 4096 x 4097 pixels is larger than 16777216 pixels"},
      {"a PNG at the cap", hundred, assettest::Png(10, 10), ""},
      {"a PNG past the cap", hundred, assettest::Png(10, 11), "image of 10 x 11 pixels is larger than 100 pixels"},
      {"a JPEG past the cap", hundred, assettest::Jpeg(101, 1, 1, 2, 3),
       "image of 101 x 1 pixels is larger than 100 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::AssetLimits::Set(c.limits);
    std::string error;
    auto texture = Texture::FromImage("big", c.bytes, &error);
    if (*c.error == '\0') EXPECT_TRUE(texture) << error;
    else EXPECT_EQ(error, c.error);
  }
  // The limits outlive the test, so they are reset for those that follow. The checks in the loop
  // are EXPECTs, which do not leave the function, so a failed row does not skip this line.
  engine::AssetLimits::Set(defaults);
}

TEST(Texture, PngEncodingRoundTripsPixels) {
  Texture texture(3, 2);
  texture.SetPixel(0, 0, {10, 20, 30, 40});
  texture.SetPixel(2, 1, {250, 0, 5, 255});
  texture.SetPixel(5, 5, {1, 1, 1, 1});  // outside: ignored
  Texture back(1, 1);
  ASSERT_TRUE(back.LoadImage(texture.EncodeToPNG()));
  // The two marked pixels sit in opposite corners, so a row flip done in just one of encoding and
  // decoding would show up here.
  EXPECT_EQ(back.pixels(), texture.pixels());
  EXPECT_EQ(Texture(0, 0).EncodeToPNG(), "");
}

TEST(Sprite, CreateChecksTheRectAgainstTheTexture) {
  auto texture = std::make_shared<Texture>(16, 8, "atlas");
  auto sprite = Sprite::Create(texture, Rect{4, 2, 8, 6}, {0, 1}, 50, {1, 2, 3, 4});
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), texture.get());
  // The pivot is a fraction of the rect, not of the texture: (0, 1) times 8 x 6 gives (0, 6).
  EXPECT_EQ(sprite->pivotPixels(), (engine::Vector2{0, 6}));
  // At 50 pixels per unit the 8 x 6 rect measures 0.16 x 0.12 units.
  EXPECT_EQ(sprite->size(), (engine::Vector2{8 / 50.f, 6 / 50.f}));

  engine::LogCapture log;
  // The rect would end at x = 10 + 8 = 18, beyond the width of 16.
  EXPECT_FALSE(Sprite::Create(texture, Rect{10, 0, 8, 8}));
  EXPECT_TRUE(log.Contains("Sprite.Create: rect (10, 0, 8, 8) does not fit the 16x8 texture 'atlas'"));
  EXPECT_FALSE(Sprite::Create(nullptr, Rect{0, 0, 1, 1}));
  EXPECT_TRUE(log.Contains("Sprite.Create: no texture"));
}

TEST(SpriteSettings, ParsesTheSideFile) {
  auto s = SpriteSettings::Parse(R"({"rect":[1,2,3,4],"pivot":[0,1],"pixelsPerUnit":32,"border":[1,0,1,0]})", nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(s->pivot, (engine::Vector2{0, 1}));
  EXPECT_EQ(s->pixelsPerUnit, 32);
  EXPECT_EQ(s->border, (engine::Vector4{1, 0, 1, 0}));
  auto defaults = SpriteSettings::Parse("{}", nullptr);
  ASSERT_TRUE(defaults);
  // An absent rect stays unset instead of becoming an empty one, so it can be told apart from a
  // rect given in the file.
  EXPECT_FALSE(defaults->rect);
  EXPECT_EQ(defaults->pivot, (engine::Vector2{0.5f, 0.5f}));

  struct Bad {
    const char* json;
    const char* error;
  };
  // The misspelt "pivots" must be an error; if it were skipped, the sprite would silently keep the
  // default pivot.
  for (auto [json, expected] :
       {Bad{"[1]", "not a JSON object"}, Bad{"{\"rect\":[1,2]}", "\"rect\" must be [x, y, width, height]"},
        Bad{"{\"pivots\":[0,0]}", "unknown key 'pivots'"},
        Bad{"{\"pixelsPerUnit\":\"9\"}", "\"pixelsPerUnit\" must be a number"}}) {
    std::string error;
    EXPECT_FALSE(SpriteSettings::Parse(json, &error)) << json;
    EXPECT_EQ(error, expected);
  }
}

TEST(AssetRegistry, MakesBuiltInKindsAndReportsUnknownOnes) {
  std::string error;
  auto text = std::dynamic_pointer_cast<engine::TextResource>(
      engine::CreateAsset("TextResource", "t", "\xEF\xBB\xBFhi", &error));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hi");
  // bytes() keeps the three-byte UTF-8 byte order mark, 3 + 2 = 5, while text() leaves it out.
  EXPECT_EQ(text->bytes().size(), 5u);
  auto sprite = std::dynamic_pointer_cast<Sprite>(engine::CreateAsset("Sprite", "s", assettest::Png(4, 2), &error));
  ASSERT_TRUE(sprite) << error;
  // Made from image bytes alone, without a side file, the sprite covers the whole texture.
  EXPECT_EQ(sprite->rect, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(sprite->name, "s");

  EXPECT_FALSE(engine::CreateAsset("Mesh", "m", "", &error));
  EXPECT_EQ(error, "unknown asset type 'Mesh'");
  EXPECT_FALSE(engine::CreateAsset("Texture", "broken", "xx", &error));
  EXPECT_EQ(error.rfind("Texture 'broken': not a decodable PNG or JPEG image", 0), 0u) << error;

  // Both Texture and Sprite read image files, so the default decides which one is made when no
  // type is asked for; the extension's case does not matter.
  EXPECT_EQ(engine::DefaultAssetTypeForFile("ui/Btn.PNG"), "Texture");
  EXPECT_TRUE(engine::AssetTypeReadsFile("Sprite", "a/b.jpeg"));
  EXPECT_FALSE(engine::AssetTypeReadsFile("Sprite", "a/b.png.sprite"));
  EXPECT_EQ(engine::AssetNameFromFile("ui/LoginPanel.prefab"), "LoginPanel");
}

TEST(AssetRegistry, AFactoryThatThrowsIsAnError) {
  engine::RegisterAssetType(
      "ThrowingAsset", {".boom"},
      [](const std::string&, const std::string&, std::string*) -> std::shared_ptr<engine::Object> {
        throw std::runtime_error("kaboom");
      });
  std::string error;
  // CreateAsset has to catch the exception and put its message behind the type and the asset's
  // name.
  EXPECT_FALSE(engine::CreateAsset("ThrowingAsset", "x", "", &error));
  EXPECT_EQ(error, "ThrowingAsset 'x': kaboom");
  ASSERT_TRUE(engine::AssetExtensions("ThrowingAsset"));
  EXPECT_EQ(*engine::AssetExtensions("ThrowingAsset"), std::vector<std::string>{".boom"});
}

TEST(Material, ReadsItsFileFormat) {
  std::string error;
  auto m = engine::Material::FromJson(
      "uigrey",
      R"({"shader":"UI/Grey","color":[1,0,0],"floats":{"_Amount":0.5},"colors":{"_Tint":[0,0,1,0.5]},"mainTexture":"gone","keywords":["GREY"]})",
      &error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->shaderName, "UI/Grey");
  // The file gives three components; the alpha left out becomes 1.
  EXPECT_EQ(m->color(), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(m->GetFloat("_Amount"), 0.5f);
  EXPECT_EQ(m->GetColor("_Tint"), (engine::Color{0, 0, 1, 0.5f}));
  EXPECT_TRUE(m->IsKeywordEnabled("GREY"));
  EXPECT_EQ(m->mainTexture(), nullptr);  // no source to resolve it from
  // The main texture is stored under the property name "_Texture", and its path is kept although
  // nothing could be loaded.
  EXPECT_EQ(m->texturePaths.at("_Texture"), "gone");
  EXPECT_FALSE(engine::Material::FromJson("m", R"({"floats":{"_A":"x"}})", &error));
  EXPECT_EQ(error, "float property '_A' must be a number");
}

TEST(Font, KeepsFontFileBytes) {
  std::string error;
  auto font = engine::Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &error);
  ASSERT_TRUE(font) << error;
  // The name comes from the path, without folder and extension.
  EXPECT_EQ(font->name, "DejaVuSans");
  EXPECT_GT(font->data().size(), 10000u);
  EXPECT_FALSE(engine::Font::FromBytes("Arial@en", "not a font file", &error));
  EXPECT_EQ(error, "Font 'Arial@en': not a TrueType or OpenType font file");
  // Through the asset types the font is named once.
  EXPECT_FALSE(engine::CreateAsset("Font", "Arial@en", "not a font file", &error));
  // CreateAsset puts the type and name before an error, as in "Texture 'broken': ...", but the
  // font's own message already starts that way and must not get the prefix twice.
  EXPECT_EQ(error, "Font 'Arial@en': not a TrueType or OpenType font file");
}

}  // namespace
