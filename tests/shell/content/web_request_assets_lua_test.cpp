// WebRequestManager's asset operations as the scripts call them: local
// bundles first, then the graphics server through the cache, one download
// per URL; the pass-through services.
#include <algorithm>
#include <filesystem>

#include "content_fixture.h"
#include "engine/device/preferences.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/graphics/image.h"
#include "shell/content/auto_load_image.h"

namespace contenttest {
namespace {

// Most tests give each picture its own red value, so the colour an image ends up with tells which
// source filled it: the local bundle, the server, or the first or second of two requests.
class AssetsLuaTest : public ContentTest {
 protected:
  AssetsLuaTest() { Lua("mgr = Managers.GetWebReqManager()"); }

  // A UI object "name" with an image; scripts find it by name.
  engine::Image* MakeImage(const std::string& name) {
    return engine::SceneObject::Create(name, true)->AddComponent<engine::Image>();
  }
  // A bundle file in the data folder, where the content update puts them.
  void LocalBundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    // The name must carry its .unity3d suffix here, although scripts may ask for the bundle
    // without it.
    data.Write("appcradle/" + name, Bundle(name, files));
  }
  // There is no null check: assert that the image has a sprite before calling this.
  static int Red(engine::Image* image) { return image->sprite()->texture()->GetPixel(0, 0).r; }
};

// The name is split at the folder: ui/btn.pvr.ccz is looked up in the bundle ui_asset as btn,
// whatever its suffix. The sprite is there as soon as the Lua call returns, with no frame in
// between.
TEST_F(AssetsLuaTest, AnImageFromALocalBundleNeedsNoRequest) {
  LocalBundle("ui_asset.unity3d", {{"btn.png", Png({7, 0, 0, 255})}});
  engine::Image* image = MakeImage("img");
  Lua(R"(mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "ui/btn.pvr.ccz"))");
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(Red(image), 7);
  EXPECT_EQ(image->sprite()->pivot.x, 0.5f);
  EXPECT_EQ(image->sprite()->pixelsPerUnit, 100);
  // A few frames give a needless request the time to show up in Fetched.
  StepFrames(3);
  EXPECT_TRUE(Fetched().empty());
}

// The bundle exists but lacks btn, so the lookup falls through to the server. The request asks for
// ui/btn.png, not for the .pvr.ccz name that the script passed.
TEST_F(AssetsLuaTest, AnImageMissingLocallyIsFetchedUnderItsPngNameAndCached) {
  LocalBundle("ui_asset.unity3d", {{"other.png", Png()}});
  graphics.Write("ui/btn.png", Png({9, 0, 0, 255}));
  engine::Image* image = MakeImage("img");
  Lua(R"(mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "ui/btn.pvr.ccz"))");
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(Red(image), 9);
  EXPECT_EQ(Fetched(), std::vector<std::string>{"ui/btn.png"});
  // The cache file is waited for on its own, so the test does not depend on it being written by
  // the time the sprite is set.
  ASSERT_TRUE(Wait([&] { return Cached("ui/btn.png"); }));
  EXPECT_TRUE(manager->ImageDic.empty());
}

TEST_F(AssetsLuaTest, ANameWithoutAFolderGoesStraightToTheServer) {
  // With an empty folder part the bundle name would come out as _asset. This bundle sits there as
  // bait, and the last check shows that it was not even loaded.
  LocalBundle("_asset.unity3d", {{"star.png", Png()}});
  graphics.Write("star.png", Png({5, 0, 0, 255}));
  engine::Image* image = MakeImage("img");
  Lua(R"(mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "star.png"))");
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr; }));
  EXPECT_EQ(Red(image), 5);
  EXPECT_FALSE(resources->IsLoaded("_asset"));
}

TEST_F(AssetsLuaTest, ImagesAskingForOneUrlInOneFrameShareOneDownload) {
  graphics.Write("icons/gem.png", Png({3, 0, 0, 255}));
  std::vector<engine::Image*> images = {MakeImage("a"), MakeImage("b"), MakeImage("c")};
  Lua(R"(
    for _, name in ipairs({"a", "b", "c"}) do
      mgr:HolderLoadSprite(SceneObject.Find(name):GetComponent("Image"), "icons/gem.png")
    end
  )");
  // The map has one entry per URL, and its list has one element per waiting image: 1 and 3 here.
  // This must be checked before frames run, because the entry goes away when the download ends.
  ASSERT_EQ(manager->ImageDic.size(), 1u);
  EXPECT_EQ(manager->ImageDic.begin()->second.size(), 3u);
  ASSERT_TRUE(Wait([&] { return images[2]->sprite() != nullptr; }));
  for (auto* image : images) {
    ASSERT_TRUE(image->sprite());
    // The images share one sprite object, not three copies made from the same bytes.
    EXPECT_EQ(image->sprite(), images[0]->sprite());
  }
  EXPECT_EQ(Fetched().size(), 1u);
}

// Image a moves from the list of one.png to that of two.png. Dropping the whole first list would
// leave b without a picture, and keeping a in it would let the late download overwrite the newer
// choice.
TEST_F(AssetsLuaTest, AnImageAskingForASecondUrlLeavesTheOthersOfTheFirstTheirSprite) {
  graphics.Write("one.png", Png({1, 0, 0, 255}));
  graphics.Write("two.png", Png({2, 0, 0, 255}));
  engine::Image* a = MakeImage("a");
  engine::Image* b = MakeImage("b");
  Lua(R"(
    local a = SceneObject.Find("a"):GetComponent("Image")
    mgr:HolderLoadSprite(a, "one.png")
    mgr:HolderLoadSprite(SceneObject.Find("b"):GetComponent("Image"), "one.png")
    mgr:HolderLoadSprite(a, "two.png")
  )");
  EXPECT_EQ(manager->ImageDic.size(), 2u);  // one.png's list goes on for b
  ASSERT_TRUE(Wait([&] { return a->sprite() != nullptr && b->sprite() != nullptr; }));
  EXPECT_EQ(Red(a), 2);
  EXPECT_EQ(Red(b), 1);
  // The extra frames give a leftover delivery of one.png the chance to change a back to 1.
  StepFrames(10);
  EXPECT_EQ(Red(a), 2);  // the first download never reaches the image that asked again
  EXPECT_TRUE(manager->ImageDic.empty());
}

// A picture found locally also has to take the image off the list it was waiting in, even though
// it starts no download itself.
TEST_F(AssetsLuaTest, AnImageShowsTheLocalPictureItAskedForLast) {
  LocalBundle("ui_asset.unity3d", {{"btn.png", Png({7, 0, 0, 255})}});
  graphics.Write("one.png", Png({1, 0, 0, 255}));
  engine::Image* a = MakeImage("a");
  engine::Image* b = MakeImage("b");
  Lua(R"(
    local a = SceneObject.Find("a"):GetComponent("Image")
    mgr:HolderLoadSprite(a, "one.png")
    mgr:HolderLoadSprite(SceneObject.Find("b"):GetComponent("Image"), "one.png")
    mgr:HolderLoadSprite(a, "ui/btn.png")
  )");
  EXPECT_EQ(Red(a), 7);
  // Once b has its sprite, the one.png download has been delivered, which is the moment when a
  // would have been overwritten if it were still listed.
  ASSERT_TRUE(Wait([&] { return b->sprite() != nullptr; }));
  EXPECT_EQ(Red(b), 1);
  EXPECT_EQ(Red(a), 7);
  EXPECT_TRUE(manager->ImageDic.empty());
}

TEST_F(AssetsLuaTest, AFailedImageDownloadLeavesTheImagesAsTheyWere) {
  engine::Image* image = MakeImage("img");
  Lua(R"(mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "missing.png"))");
  // No sprite will come, so the emptied map is the sign that the download has ended. A failure
  // must clear the list too, and must leave nothing in the cache.
  ASSERT_TRUE(Wait([&] { return manager->ImageDic.empty(); }));
  EXPECT_FALSE(image->sprite());
  EXPECT_FALSE(Cached("missing.png"));
}

TEST_F(AssetsLuaTest, AnImageDestroyedWhileWaitingIsSkipped) {
  graphics.Write("p.png", Png());
  engine::Image* gone = MakeImage("gone");
  engine::Image* kept = MakeImage("kept");
  Lua(R"(
    mgr:HolderLoadSprite(SceneObject.Find("gone"):GetComponent("Image"), "p.png")
    mgr:HolderLoadSprite(SceneObject.Find("kept"):GetComponent("Image"), "p.png")
  )");
  // The destroyed image comes first in the list, so kept gets its sprite only if delivery goes on
  // past the dead entry. Do not use gone after this line.
  engine::Object::DestroyImmediate(gone->sceneObject());
  ASSERT_TRUE(Wait([&] { return kept->sprite() != nullptr; }));
  EXPECT_TRUE(manager->ImageDic.empty());
}

// The refusal must come without a list entry staying behind, or a later request for the same name
// would join a download that was never started.
TEST_F(AssetsLuaTest, AnUnsafeNameIsALuaErrorAndLeavesNoWaitingList) {
  MakeImage("img");
  Lua(R"(
    local img = SceneObject.Find("img"):GetComponent("Image")
    expect_message(function() mgr:HolderLoadSprite(img, "../../x.png") end,
                   "CacheManager: refused cache path '../../x.png': it leaves the cache folder")
    expect_error(function() mgr:LoadFile(SceneObject.Find("img"), "../x.txt", function() end) end, "leaves the cache folder")
  )");
  EXPECT_TRUE(manager->ImageDic.empty());
  EXPECT_TRUE(manager->fileCallDic.empty());
}

// The local bundle is found by its name without a suffix and fills the image at once. The other
// one is requested under the name as given, suffix included, and is the only request made.
TEST_F(AssetsLuaTest, ASpriteFromALocalOrADownloadedBundle) {
  LocalBundle("shop.unity3d", {{"coin.png", Png({4, 0, 0, 255})}});
  graphics.Write("extra.unity3d", Bundle("extra.unity3d", {{"gem.png", Png({6, 0, 0, 255})}}));
  engine::Image* local = MakeImage("local");
  engine::Image* remote = MakeImage("remote");
  Lua(R"(
    mgr:HolderLoadSpriteFromAB(SceneObject.Find("local"):GetComponent("Image"), "shop", "coin")
    mgr:HolderLoadSpriteFromAB(SceneObject.Find("remote"):GetComponent("Image"), "extra.unity3d", "gem")
  )");
  ASSERT_TRUE(local->sprite());
  EXPECT_EQ(Red(local), 4);
  ASSERT_TRUE(Wait([&] { return remote->sprite() != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(Red(remote), 6);
  EXPECT_EQ(Fetched(), std::vector<std::string>{"extra.unity3d"});
  ASSERT_TRUE(Wait([&] { return Cached("extra.unity3d"); }));
}

TEST_F(AssetsLuaTest, AFailedBundleDownloadLeavesTheImageAndIsLogged) {
  engine::Image* image = MakeImage("img");
  Lua(R"(mgr:HolderLoadSpriteFromAB(SceneObject.Find("img"):GetComponent("Image"), "nope.unity3d", "x"))");
  // The status and the URL are one log entry with a line feed inside, so they are matched as a
  // single text.
  const std::string line = "Error:HTTP/1.1 404 Not Found\nurl " + GraphicsUrl("nope.unity3d");
  ASSERT_TRUE(Wait([&] { return log.Contains(line); })) << luatest::Joined(log);
  EXPECT_FALSE(image->sprite());
}

// Pending bundle downloads are keyed by the instance ID of the image. Asking again for the same
// bundle joins the download on its way, but a different bundle under the same key is refused, so
// other.unity3d is not requested at all.
TEST_F(AssetsLuaTest, AnotherBundleRequestForAWaitingImageIsALuaError) {
  graphics.Write("slow.unity3d", Bundle("slow.unity3d", {{"gem.png", Png()}}));
  graphics.Write("other.unity3d", Bundle("other.unity3d", {{"gem.png", Png()}}));
  server->SetFault("/vesperhold/graphics/slow.unity3d", {.delaySeconds = 0.2});
  engine::Image* image = MakeImage("img");
  Lua(R"(
    local img = SceneObject.Find("img"):GetComponent("Image")
    mgr:HolderLoadSpriteFromAB(img, "slow.unity3d", "gem")
    mgr:HolderLoadSpriteFromAB(img, "slow.unity3d", "gem")  -- joins the download on its way
    expect_message(function() mgr:HolderLoadSpriteFromAB(img, "other.unity3d", "gem") end,
                   "CacheManager: an asset bundle download for key " .. img:GetInstanceID() .. " is already pending")
  )");
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(Fetched().size(), 1u);
}

// LoadFile uses the folder name as the bundle name, unlike HolderLoadSprite, which adds _asset.
// Both bundles hold cfg.txt, so the text shows which one was read. The function has already run
// when LoadFile returns, as the assert in the same chunk requires.
TEST_F(AssetsLuaTest, LoadFileReadsTheBundleNamedByTheFolderWithoutSuffix) {
  LocalBundle("data.unity3d", {{"cfg.txt", "from data"}});
  LocalBundle("data_asset.unity3d", {{"cfg.txt", "from data_asset"}});
  engine::SceneObject::Create("holder");
  Lua(R"(
    got = nil
    mgr:LoadFile(SceneObject.Find("holder"), "data/cfg.txt", function(text) got = text end)
    assert(got == "from data", tostring(got))
  )");
  EXPECT_TRUE(log.Contains("LoadFile:assetName-->data/cfg.txt"));
  EXPECT_TRUE(log.Contains("LoadFile-->data--->cfg.txt"));
  EXPECT_TRUE(Fetched().empty());
}

// Waiting functions run in the order they were added, which the numbers 1 to 3 make visible. A
// failed download still calls every one of them, with the text {"results":false} in place of the
// file, so scripts must be ready for that text.
TEST_F(AssetsLuaTest, RemoteFilesShareOneDownloadAndAFailureReachesEveryWaitingFunction) {
  graphics.Write("cfg/levels.json", "{\"levels\":3}");
  engine::SceneObject::Create("one");
  engine::SceneObject::Create("two");
  Lua(R"(
    got = {}
    for i = 1, 3 do
      mgr:LoadFile(SceneObject.Find("one"), "cfg/levels.json", function(text) table.insert(got, i .. ":" .. text) end)
    end
    failed = {}
    for i = 1, 2 do
      mgr:LoadFile(SceneObject.Find("two"), "cfg/none.json", function(text) table.insert(failed, i .. ":" .. text) end)
    end
  )");
  ASSERT_TRUE(Wait([&] { return manager->fileCallDic.empty(); })) << luatest::Joined(log);
  Lua(R"(
    assert(table.concat(got, " ") == '1:{"levels":3} 2:{"levels":3} 3:{"levels":3}', table.concat(got, " "))
    assert(table.concat(failed, " ") == '1:{"results":false} 2:{"results":false}', table.concat(failed, " "))
  )");
  auto fetched = Fetched();  // both in flight at once: either may arrive first
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"cfg/levels.json", "cfg/none.json"}));
}

TEST_F(AssetsLuaTest, GetSpriteReadsThePoolAndLogsAMiss) {
  auto texture = std::make_shared<engine::Texture>(4, 4);
  // The pool is filled directly, because GetSprite only reads it: a miss returns nil and logs the
  // name but starts no download.
  manager->spriteDic["pool/a.png"] = engine::Sprite::Create(texture, {0, 0, 4, 4});
  Lua(R"(
    local s = mgr:GetSprite("pool/a.png")
    assert(s and s.width == 4, "pooled sprite")
    assert(mgr:GetSprite("pool/b.png") == nil)
  )");
  EXPECT_TRUE(log.Contains("pool/b.png:not at pool"));
  EXPECT_EQ(log.Count("pool/a.png:not at pool"), 0u);
}

// A missing preference reads as an empty text, not nil. The last two checks go past the manager:
// the value must be in the engine's own preferences, and the text table must have reached the
// localization service.
TEST_F(AssetsLuaTest, StringPreferencesAndTheGameTextTable) {
  Lua(R"(
    assert(mgr:PrefsGetString("missing") == "")
    mgr:PrefsSetString("greeting", "hello")
    assert(mgr:PrefsGetString("greeting") == "hello")
    mgr:GameTextTable({ TITLE = "Vesperhold" })
  )");
  EXPECT_EQ(engine::Preferences::GetString("greeting"), "hello");
  EXPECT_EQ(shell::LocalizationSystem::Instance().GetLocalizeValue("TITLE"), "Vesperhold");
}

TEST_F(AssetsLuaTest, AutoLoadImageFillsTheImageOfItsObjectBeforeItsFirstFrame) {
  graphics.Write("auto/pic.png", Png({8, 0, 0, 255}));
  engine::Image* image = MakeImage("auto");
  auto* loader = image->sceneObject()->AddComponent<shell::AutoLoadImage>();
  // The name is set after the component is added, so it must be read later than that, by the first
  // frame at the latest. The single entry in ImageDic after one Step shows that the named loader
  // has asked and the unnamed one has not.
  loader->img_name = "auto/pic.png";
  engine::Image* plain = MakeImage("plain");
  plain->sceneObject()->AddComponent<shell::AutoLoadImage>();  // no name: nothing asked
  Step();
  EXPECT_EQ(manager->ImageDic.size(), 1u);
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr; }));
  EXPECT_EQ(Red(image), 8);
  EXPECT_FALSE(plain->sprite());
  EXPECT_EQ(Fetched().size(), 1u);
}

// Here the name comes from the fields of the template, so it must be in place before the loader
// asks for its picture. The Image has to be on the same object, as the loader fills the one beside
// it.
TEST_F(AssetsLuaTest, AutoLoadImageTakesItsNameFromAnObjectTemplate) {
  graphics.Write("tpl/pic.png", Png({11, 0, 0, 255}));
  LocalBundle("panels.unity3d", {{"Icon.prefab", R"({"name": "Icon", "ui": true, "components": [
      {"type": "Image"}, {"type": "AutoLoadImage", "fields": {"img_name": "tpl/pic.png"}}]})"}});
  auto prefab = resources->LoadAsset("panels", "Icon");
  ASSERT_TRUE(prefab) << luatest::Joined(log);
  engine::SceneObject* icon = engine::Instantiate(prefab.get());
  auto* image = icon->GetComponent<engine::Image>();
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(Red(image), 11);
}

}  // namespace
}  // namespace contenttest
