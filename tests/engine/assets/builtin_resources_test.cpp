/*
 * Runs the built-in resource loader against a small package, once as a folder and once as a zip
 * archive, and expects the same answers from both. The fixture writes the files, opens them as a
 * package and makes it current; the loader then finds resources by path and type under Resources/
 * in that package. The tests cover naming, textures shared between assets, the difference between
 * absent and undecodable resources, and how long a loaded asset stays cached.
 */
#include "engine/assets/builtin_resources.h"

#include <gtest/gtest.h>

#include "asset_test_util.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/log.h"
#include "support/test_player.h"

namespace {

namespace BuiltinResources = engine::BuiltinResources;
using engine::Package;

// The built-in resources of a folder package and of the same package zipped.
class BuiltinResourcesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::map<std::string, std::string> files = {
        {"Resources/emoji.txt", "smile=1"},
        {"Resources/Loading/LoadingPanel.prefab", "{}"},
        {"Resources/ui/Bar.png", assettest::Png(4, 4)},
        {"Resources/ui/Bar.png.sprite", R"({"rect":[0,0,4,2],"pixelsPerUnit":4})"},
        {"Resources/Material/uigrey.mat", R"({"shader":"UI/Grey","mainTexture":"ui/Bar"})"},
        {"Resources/Font/FontBank/Arial@en.ttf", std::string("\x00\x01\x00\x00", 4) + std::string(100, 'f')},
        {"Resources/bad.png", "not an image"},
        {"assets/outside.txt", "not a resource"},
    };
    std::string path;
    if (GetParam()) {
      path = dir_.Write("app.zip", assettest::Zip(files));
    } else {
      for (auto& [name, bytes] : files) dir_.Write("app/" + name, bytes);
      path = (dir_.path() / "app").string();
    }
    Package::SetCurrent(Package::Open(path, nullptr));
    ASSERT_TRUE(Package::Current());
  }
  // The current package is static state, so it is cleared before dir_ is destroyed and before
  // another test starts.
  void TearDown() override { Package::SetCurrent(nullptr); }
  testsupport::TempDir dir_;
};

TEST_P(BuiltinResourcesTest, LoadsByPathWithoutExtension) {
  auto emoji = BuiltinResources::Load<engine::TextResource>("emoji");
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->text(), "smile=1");
  EXPECT_EQ(emoji->name, "emoji");
  auto font = BuiltinResources::Load<engine::Font>("Font/FontBank/Arial@en");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "Arial@en");
  EXPECT_TRUE(BuiltinResources::Load("UI/BAR", "Texture"));  // case does not matter
}

TEST_P(BuiltinResourcesTest, SpriteUsesItsSideFileAndSharesTheTexture) {
  auto sprite = BuiltinResources::Load<engine::Sprite>("ui/Bar");
  auto texture = BuiltinResources::Load<engine::Texture>("ui/Bar");
  ASSERT_TRUE(sprite && texture);
  // Comparing pointers shows that the sprite, the material and the direct load all use one Texture
  // object, not equal copies.
  EXPECT_EQ(sprite->texture(), texture.get());
  // The image is 4x4, so a height of 2 can only come from the side file.
  EXPECT_EQ(sprite->rect, (engine::Rect{0, 0, 4, 2}));
  EXPECT_EQ(sprite->pixelsPerUnit, 4);
  auto grey = BuiltinResources::Load<engine::Material>("Material/uigrey");
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->shaderName, "UI/Grey");
  EXPECT_EQ(grey->mainTexture(), texture.get());
}

TEST_P(BuiltinResourcesTest, MissingResourcesAreNullWithoutALog) {
  engine::LogCapture log;
  // The paths miss for different reasons: two carry a file extension, two point outside
  // Resources/, "ui" is a folder, and "nothing" does not exist.
  for (const char* path : {"nothing", "emoji.txt", "assets/outside", "../assets/outside", "ui", "ui/Bar.png"})
    EXPECT_FALSE(BuiltinResources::Load(path, "Object")) << path;
  EXPECT_FALSE(BuiltinResources::Load<engine::AudioClip>("emoji"));  // exists, but not as a clip
  EXPECT_TRUE(log.entries().empty());
}

TEST_P(BuiltinResourcesTest, UndecodableResourceIsAnError) {
  engine::LogCapture log;
  EXPECT_FALSE(BuiltinResources::Load<engine::Texture>("bad"));
  ASSERT_EQ(log.texts().size(), 1u);
  // rfind with position 0 matches only at the start of the string, so the decoder's own reason
  // after the prefix is left open.
  EXPECT_EQ(log.texts()[0].rfind("Resources 'bad' (Resources/bad.png): Texture 'bad': not a decodable", 0), 0u)
      << log.texts()[0];
}

TEST_P(BuiltinResourcesTest, CachesUntilUnusedAssetsAreUnloaded) {
  auto first = BuiltinResources::Load<engine::TextResource>("emoji");
  EXPECT_EQ(BuiltinResources::Load<engine::TextResource>("emoji"), first);
  EXPECT_EQ(BuiltinResources::Load("emoji", "Object"), first);  // the same file and type
  BuiltinResources::UnloadUnusedAssets();
  EXPECT_EQ(BuiltinResources::Load<engine::TextResource>("emoji"), first);  // still held here
  // The id is kept because a new object could be given the freed one's address, which would make a
  // pointer comparison meaningless.
  int32_t id = first->GetInstanceID();
  first.reset();
  BuiltinResources::UnloadUnusedAssets();
  EXPECT_NE(BuiltinResources::Load<engine::TextResource>("emoji")->GetInstanceID(), id);
}

TEST_P(BuiltinResourcesTest, LoadAllListsAFolder) {
  auto textures = BuiltinResources::LoadAll<engine::Texture>("ui");
  // Bar.png.sprite lies in the same folder but must not count as a second texture.
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0]->name, "Bar");
}

INSTANTIATE_TEST_SUITE_P(FolderAndZip, BuiltinResourcesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

// Stands outside the fixture because SetUp would make a package current.
TEST(ResourcesWithoutPackage, LoadsNothing) {
  Package::SetCurrent(nullptr);
  EXPECT_FALSE(BuiltinResources::Load("emoji", "TextResource"));
}

}  // namespace
