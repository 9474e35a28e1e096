/*
 * Tests how bundles are written, loaded, searched, cached and unloaded, and how their errors read.
 * Most tests share the archive UiWriter describes, used as bytes in memory or as a file in a
 * temporary folder, so a change to its entries reaches many expectations. Loaded bundles are kept
 * in one shared list by name, so a test has to unload a bundle before it can load the same one
 * again. A load that fails puts its message in the caller's error string if one is passed, and
 * otherwise logs it.
 */
#include "engine/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include "asset_test_util.h"
#include "engine/log.h"
#include "support/test_player.h"

namespace {

using engine::AssetBundle;
using engine::AssetBundleManifest;
using engine::AssetBundleWriter;

// Stands in for object templates: made from a file naming another asset.
class TestLink : public engine::TextResource {
  APPCRADLE_OBJECT(TestLink, engine::TextResource)
 public:
  using TextResource::TextResource;
};

// Bundles stay loaded until unloaded; every test starts and ends with none.
class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override { AssetBundle::UnloadAllAssetBundles(true); }
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }

  // Six entries but five assets: the .sprite file only describes the picture beside it and does
  // not appear among the asset names.
  static AssetBundleWriter UiWriter() {
    AssetBundleWriter w("ui.unity3d");
    w.AddFile("ui/Btn.png", assettest::Png(4, 2));
    // The rect takes the two middle columns of the 4x2 picture: x from 1, 2 wide, the full height
    // of 2.
    w.AddFile("ui/Btn.png.sprite", R"({"rect":[1,0,2,2],"pivot":[0,0],"border":[1,0,0,0]})");
    w.AddFile("data/cfg.txt", "cfg text");
    w.AddFile("Grey.mat", R"({"shader":"UI/Grey","mainTexture":"ui/btn.png"})");
    // AddAsset states the type itself, where AddFile is given only a name and content; so a
    // .prefab can be plain text here.
    w.AddAsset("LoginPanel.prefab", "TextResource", "{\"template\":1}");
    // The writer takes this without complaint and the bundle still loads, since a picture is
    // decoded only when it is asked for.
    w.AddFile("broken.png", "not a png");
    // A dependency is only a name at this point: the bundle loads although no common.unity3d is
    // loaded.
    w.SetDependencies({"common.unity3d"});
    return w;
  }
  std::string WriteUi() {
    std::string path = (dir_.path() / "ui.unity3d").string();
    std::string error;
    // EXPECT, because a failed ASSERT returns without a value and so cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(UiWriter().WriteTo(path, &error)) << error;
    return path;
  }
  testsupport::TempDir dir_;
};

TEST_F(AssetBundleTest, LoadsFromFileAndFromMemory) {
  std::string path = WriteUi();
  std::string error;
  auto bundle = AssetBundle::LoadFromFile(path, &error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_EQ(bundle->name, "ui.unity3d");
  EXPECT_EQ(bundle->path(), path);
  EXPECT_EQ(bundle->dependencies(), std::vector<std::string>{"common.unity3d"});
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"ui/btn.png", "data/cfg.txt", "grey.mat", "loginpanel.prefab", "broken.png"}));
  // Frees the name "ui.unity3d"; without this the load from memory below would be refused as a
  // second copy.
  bundle->Unload(false);

  auto fromMemory = AssetBundle::LoadFromMemory(*UiWriter().ToBytes(), &error);
  ASSERT_TRUE(fromMemory) << error;
  EXPECT_EQ(fromMemory->path(), "");
  // "cfg" finds "data/cfg.txt": both the folder and the extension may be left out.
  auto text = fromMemory->LoadAsset<engine::TextResource>("cfg");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "cfg text");
}

TEST_F(AssetBundleTest, FindsAssetsByNameLikeTheEngine) {
  auto bundle = AssetBundle::LoadFromMemory(*UiWriter().ToBytes());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    const char* type;
    bool found;
  };
  // A name matches in any letter case, with or without folder and extension, but only as a whole:
  // "tn.png" is the tail of "btn.png" and is not found. One picture answers as Texture and as
  // Sprite, and for their base types too.
  for (auto [name, type, found] :
       {Case{"ui/Btn.png", "Texture", true}, Case{"UI/BTN.PNG", "Texture", true}, Case{"ui/btn", "Texture", true},
        Case{"btn.png", "Sprite", true}, Case{"Btn", "Sprite", true}, Case{"btn", "TextureBase", true},
        Case{"btn", "Object", true}, Case{"cfg.txt", "TextResource", true},
        Case{"loginpanel.prefab", "TextResource", true}, Case{"btn", "TextResource", false},
        Case{"btn", "AudioClip", false}, Case{"tn.png", "Texture", false}, Case{"missing", "Object", false}}) {
    engine::LogCapture log;
    EXPECT_EQ(bundle->LoadAsset(name, type) != nullptr, found) << name << " as " << type;
    // Contains looks at the name alone, so it is true for "btn" even where LoadAsset finds
    // nothing, as for AudioClip.
    EXPECT_EQ(bundle->Contains(name), std::string(name) != "missing" && std::string(name) != "tn.png") << name;
    EXPECT_TRUE(log.entries().empty()) << name;  // probing is silent
  }
}

TEST_F(AssetBundleTest, CachesLoadedAssetsAndSharesTheSpriteTexture) {
  auto bundle = AssetBundle::LoadFromMemory(*UiWriter().ToBytes());
  ASSERT_TRUE(bundle);
  auto texture = bundle->LoadAsset<engine::Texture>("ui/btn.png");
  auto sprite = bundle->LoadAsset<engine::Sprite>("btn");
  ASSERT_TRUE(texture && sprite);
  // The cache goes by asset, not by spelling: "BTN" and "ui/btn.png" give the same texture object.
  // The sprite made from the same picture is cached beside it.
  EXPECT_EQ(bundle->LoadAsset<engine::Texture>("BTN"), texture);
  EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("ui/btn.png"), sprite);
  EXPECT_EQ(sprite->texture(), texture.get());
  // The sprite's name keeps the letter case of the file, though the bundle lists its assets in
  // lower case.
  EXPECT_EQ(sprite->name, "Btn");
  // The side file shapes the sprite.
  EXPECT_EQ(sprite->rect, (engine::Rect{1, 0, 2, 2}));
  EXPECT_EQ(sprite->pivot, (engine::Vector2{0, 0}));
  EXPECT_EQ(sprite->border, (engine::Vector4{1, 0, 0, 0}));
  // The material's texture resolves inside the bundle.
  auto material = bundle->LoadAsset<engine::Material>("grey");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->mainTexture(), texture.get());
  engine::LogCapture log;
  EXPECT_EQ(bundle->LoadAllAssets("Texture").size(), 1u);  // broken.png is skipped and logged
  EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(AssetBundleTest, UndecodableAssetIsOneErrorLine) {
  auto bundle = AssetBundle::LoadFromMemory(*UiWriter().ToBytes());
  ASSERT_TRUE(bundle);
  engine::LogCapture log;
  EXPECT_FALSE(bundle->LoadAsset("broken", "Texture"));
  ASSERT_EQ(log.texts().size(), 1u);
  // The message runs from the outside in: the bundle, the entry, then the type and the name
  // without extension, and last the reason.
  EXPECT_EQ(log.texts()[0].rfind("AssetBundle 'ui.unity3d', asset 'broken.png': Texture 'broken': not a decodable", 0),
            0u)
      << log.texts()[0];
  std::string error;
  EXPECT_FALSE(bundle->LoadAsset("broken", "Sprite", &error));
  EXPECT_NE(error.find("asset 'broken.png': Sprite 'broken': "), std::string::npos) << error;
  EXPECT_EQ(log.texts().size(), 1u);  // given an error string, nothing is logged
}

TEST_F(AssetBundleTest, ASecondCopyIsRefusedWhileTheFirstIsLoaded) {
  std::string path = WriteUi();
  auto first = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(first);
  std::string error;
  // What counts is the name stored in the bundle, not the path, so the copy from memory below is
  // refused in the same way.
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, &error));
  EXPECT_EQ(error,
            "AssetBundle '" + path +
                "': can't be loaded because another AssetBundle with the same name 'ui.unity3d' is already loaded");
  engine::LogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromMemory(*UiWriter().ToBytes()));
  EXPECT_TRUE(
      log.Contains("AssetBundle (from memory): can't be loaded because another AssetBundle with the same name "
                   "'ui.unity3d' is already loaded"));
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{first.get()});
  EXPECT_EQ(AssetBundle::FindLoaded("ui.unity3d"), first.get());
  first->Unload(false);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // The result is dropped at once, but the bundle stays loaded until TearDown unloads it.
  EXPECT_TRUE(AssetBundle::LoadFromFile(path));  // the name is free again
}

TEST_F(AssetBundleTest, UnloadKeepsOrDestroysLoadedAssets) {
  // The second round can load the same bundle again because both kinds of Unload free its name.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "Unload(true)" : "Unload(false)");
    auto bundle = AssetBundle::LoadFromMemory(*UiWriter().ToBytes());
    ASSERT_TRUE(bundle);
    auto sprite = bundle->LoadAsset<engine::Sprite>("btn");
    // The shared pointer stays non-null either way, so `sprite` has to be asked whether it is
    // destroyed; the Ref turns false by itself once its object is destroyed.
    engine::Ref<engine::Sprite> ref(sprite);
    bundle->Unload(all);
    EXPECT_TRUE(bundle->IsDestroyed());
    EXPECT_FALSE(bundle->LoadAsset("cfg", "TextResource"));
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
    EXPECT_EQ(sprite->IsDestroyed(), all);
    EXPECT_EQ(static_cast<bool>(ref), !all);
    // Unload(true) takes the texture as well, although the test loaded only the sprite.
    EXPECT_EQ(sprite->texture() == nullptr, all);
  }
}

TEST_F(AssetBundleTest, BadArchivesFailWithOneClearLine) {
  // A zip archive keeps its directory at the end, so cutting off the last 40 bytes, or half the
  // file as further down, leaves nothing that can be opened.
  std::string valid = *UiWriter().ToBytes();
  AssetBundleWriter noAssets("empty.unity3d");
  struct Case {
    const char* label;
    std::string bytes;
    std::string error;
  };
  // Each error is compared as a prefix, so those ending in "(" leave the exact reason open. In the
  // raw strings \n is a JSON escape: the parsed name holds a real line break, which the message
  // has to show as \x0a.
  const std::vector<Case> cases = {
      {"garbage", "garbage bytes", "AssetBundle (from memory): not a valid bundle archive ("},
      {"cut short", valid.substr(0, valid.size() - 40), "AssetBundle (from memory): not a valid bundle archive ("},
      {"no index", assettest::Zip({{"a.txt", "a"}}),
       "AssetBundle (from memory): not a bundle (no 'bundle_index.json' entry)"},
      {"bad index", assettest::Zip({{"bundle_index.json", "{\"format\":1}"}}),
       "AssetBundle (from memory): bad bundle index (no bundle name)"},
      {"missing entry",
       assettest::Zip({{"bundle_index.json",
                        R"({"format":1,"bundle":"x","assets":[{"name":"a","entry":"a.png","type":"Texture"}]})"}}),
       "AssetBundle (from memory): bad bundle index (asset 'a' names a missing entry 'a.png')"},
      // Names from the index are shown escaped: the error stays one line.
      {"line break in a name",
       assettest::Zip({{"bundle_index.json",
                        R"({"format":1,"bundle":"x","assets":[{"name":"a\nb","entry":"a\r.png","type":"Texture"}]})"}}),
       "AssetBundle (from memory): bad bundle index (asset 'a\\x0ab' names a missing entry 'a\\x0d.png')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    engine::LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(c.bytes));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0].rfind(c.error, 0), 0u) << log.texts()[0];
  }
  // An asset's type comes from the index too.
  const std::string oddType =
      assettest::Zip({{"bundle_index.json",
                       R"({"format":1,"bundle":"odd.unity3d","assets":[{"name":"n","entry":"n.txt","type":"T\n"}]})"},
                      {"n.txt", "x"}});
  // An unknown type does not stop the bundle from loading; it comes up only when the asset is
  // asked for.
  auto bundle = AssetBundle::LoadFromMemory(oddType);
  ASSERT_TRUE(bundle);
  std::string why;
  EXPECT_EQ(bundle->LoadAsset("n", "", &why), nullptr);
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  EXPECT_NE(why.find("'T\\x0a'"), std::string::npos) << why;
  bundle->Unload(true);
  std::string error;
  std::string missing = (dir_.path() / "nope.unity3d").string();
  EXPECT_FALSE(AssetBundle::LoadFromFile(missing, &error));
  EXPECT_EQ(error, "AssetBundle '" + missing + "': no such file");
  std::string corrupt = dir_.Write("corrupt.unity3d", valid.substr(0, valid.size() / 2));
  EXPECT_FALSE(AssetBundle::LoadFromFile(corrupt, &error));
  EXPECT_EQ(error.rfind("AssetBundle '" + corrupt + "': not a valid bundle archive (", 0), 0u) << error;
}

TEST_F(AssetBundleTest, WriterRefusesBadNamesAndHashesContent) {
  AssetBundleWriter w("x");
  std::string error;
  EXPECT_FALSE(w.AddFile("../evil.txt", "x", &error));
  EXPECT_EQ(error, "AssetBundleWriter 'x': bad entry name '../evil.txt'");
  // The loader looks for its index under this name, so no asset may take it.
  EXPECT_FALSE(w.AddAsset("bundle_index.json", "TextResource", "x", &error));
  std::string before = w.ContentHash();
  EXPECT_EQ(before.size(), 32u);
  w.AddFile("a.txt", "a");
  EXPECT_NE(w.ContentHash(), before);
  EXPECT_EQ(*w.ToBytes(), *w.ToBytes());  // reproducible
}

TEST_F(AssetBundleTest, ManifestBundleGivesTransitiveDependencies) {
  // Each bundle has its direct dependencies and its hash.
  AssetBundleManifest::Bundles bundles = {
      {"ui.unity3d", {{"common.unity3d", "fonts.unity3d"}, "aaaa"}},
      {"common.unity3d", {{"base.unity3d"}, "bbbb"}},
      {"fonts.unity3d", {{"base.unity3d"}, "cccc"}},
      {"base.unity3d", {{"ui.unity3d"}, "dddd"}},  // a cycle back to ui
      {"lone.unity3d", {{}, ""}},
  };
  std::string path = (dir_.path() / "StreamingAssets").string();
  ASSERT_TRUE(AssetBundleWriter::ForManifest(bundles).WriteTo(path));
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name, "StreamingAssets");
  auto manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  // The names come back in alphabetical order, not in the order written above.
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"base.unity3d", "common.unity3d", "fonts.unity3d",
                                                                      "lone.unity3d", "ui.unity3d"}));
  EXPECT_EQ(manifest->GetDirectDependencies("ui.unity3d"),
            (std::vector<std::string>{"common.unity3d", "fonts.unity3d"}));
  // Dependencies come level by level, each once and without the bundle itself: first common and
  // fonts, then base, which both of them need. The way back from base to ui adds nothing.
  EXPECT_EQ(manifest->GetAllDependencies("ui.unity3d"),
            (std::vector<std::string>{"common.unity3d", "fonts.unity3d", "base.unity3d"}));
  // The cycle entered from common: base, then ui, then what ui needs, where common is the start
  // and is left out, so only fonts is added.
  EXPECT_EQ(manifest->GetAllDependencies("common.unity3d"),
            (std::vector<std::string>{"base.unity3d", "ui.unity3d", "fonts.unity3d"}));
  EXPECT_TRUE(manifest->GetAllDependencies("lone.unity3d").empty());
  EXPECT_TRUE(manifest->GetAllDependencies("unknown").empty());
  EXPECT_EQ(manifest->GetAssetBundleHash("fonts.unity3d"), "cccc");
  EXPECT_EQ(manifest->GetAssetBundleHash("unknown"), std::string(32, '0'));
}

TEST_F(AssetBundleTest, TemplatesResolveAssetsOfLoadedDependencies) {
  // A kind that, like object templates, resolves the asset its file names.
  engine::RegisterAssetType(
      "TestLink", {".link"},
      [](const std::string& name, const std::string& bytes, std::string* error) -> std::shared_ptr<engine::Object> {
        // The factory is given no bundle, so it asks for the source whose asset is being made
        // right now and looks the name up there.
        auto* source = engine::AssetSource::Current();
        auto target =
            std::dynamic_pointer_cast<engine::TextResource>(source ? source->LoadAsset(bytes, "Object") : nullptr);
        if (!target) {
          *error = "cannot resolve '" + bytes + "'";
          return nullptr;
        }
        // The new object carries the target's text, which lets the test see which asset was found.
        return std::make_shared<TestLink>(name, target->text());
      });
  AssetBundleWriter common("common.unity3d");
  common.AddFile("shared.txt", "from common");
  auto commonBundle = AssetBundle::LoadFromMemory(*common.ToBytes());
  AssetBundleWriter ui("ui.unity3d");
  // The content is the name to look up. ui.unity3d has no "shared", so the search goes on to its
  // loaded dependency and finds shared.txt there.
  ui.AddAsset("a.link", "TestLink", "shared");
  ui.AddAsset("self.link", "TestLink", "self.link");
  ui.SetDependencies({"common.unity3d"});
  auto uiBundle = AssetBundle::LoadFromMemory(*ui.ToBytes());
  ASSERT_TRUE(commonBundle && uiBundle);
  std::string error;
  auto linked = uiBundle->LoadAsset(std::string("a"), "Object", &error);
  ASSERT_TRUE(linked) << error;
  EXPECT_EQ(static_cast<engine::TextResource&>(*linked).text(), "from common");
  engine::LogCapture log;
  // Making "self" looks up "self.link", which is the asset still being made, so the inner load
  // gives null. The factory passes no error string to it, so that message goes to the log, while
  // the outer failure lands in `error`.
  EXPECT_FALSE(uiBundle->LoadAsset("self", "Object", &error));  // no endless recursion
  EXPECT_TRUE(log.Contains("AssetBundle 'ui.unity3d', asset 'self.link': refers to itself while loading as TestLink"));
  EXPECT_EQ(error, "AssetBundle 'ui.unity3d', asset 'self.link': TestLink 'self': cannot resolve 'self.link'");
}

}  // namespace
