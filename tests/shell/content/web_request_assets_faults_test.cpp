// The asset operations when things go wrong around them: many images asking
// for one bundle, the cache object destroyed mid-download, names a URL
// cannot hold and names that would break a log line.
#include <algorithm>

#include "content_fixture.h"
#include "engine/ui/graphics/image.h"

namespace contenttest {
namespace {

// Each test drives the manager through Lua and then checks the C++ side: the waiting lists in
// manager, the requests the server saw and the log. Both views are needed, because an image can
// end up with its sprite while a stale list or a second request stays unnoticed.
class AssetsFaultTest : public ContentTest {
 protected:
  // mgr is a Lua global, so the separate Lua chunks of one test can all use it.
  AssetsFaultTest() { Lua("mgr = Managers.GetWebReqManager()"); }
  engine::Image* MakeImage(const std::string& name) {
    return engine::SceneObject::Create(name, true)->AddComponent<engine::Image>();
  }
};

// The loop runs in one chunk, so all three images are registered before any frame passes. The wait
// needs all three sprites, while the exact one-element Fetched list fails on a second request for
// the same bundle.
TEST_F(AssetsFaultTest, ImagesAskingForOneBundleInOneFrameShareOneDownload) {
  graphics.Write("sprites.unity3d", Bundle("sprites.unity3d", {{"gem.png", Png({4, 0, 0, 255})}}));
  std::vector<engine::Image*> images = {MakeImage("a"), MakeImage("b"), MakeImage("c")};
  Lua(R"(
    for _, name in ipairs({"a", "b", "c"}) do
      mgr:HolderLoadSpriteFromAB(SceneObject.Find(name):GetComponent("Image"), "sprites.unity3d", "gem")
    end
  )");
  ASSERT_TRUE(Wait([&] {
    return std::all_of(images.begin(), images.end(), [](engine::Image* i) { return i->sprite() != nullptr; });
  })) << luatest::Joined(log);
  EXPECT_EQ(Fetched(), std::vector<std::string>{"sprites.unity3d"});
  EXPECT_FALSE(log.ContainsSubstring("already"));
  // Both ends must be clear afterwards: nothing pending in the cache, and no waiting images in the
  // manager.
  EXPECT_EQ(shell::CacheManager::PendingCount(), 0u);
  EXPECT_TRUE(manager->bundleImageDic.empty());
}

// The second ask() repeats the same three names right after the cache object is gone. If the first
// round still held its URLs or waiting lists, the new requests would join downloads that can no
// longer finish, and the wait below would time out.
TEST_F(AssetsFaultTest, DestroyingTheCacheObjectMidDownloadFreesItsUrls) {
  graphics.Write("icons/gem.png", Png({6, 0, 0, 255}));
  graphics.Write("data/cfg.txt", "config");
  graphics.Write("sprites.unity3d", Bundle("sprites.unity3d", {{"gem.png", Png({4, 0, 0, 255})}}));
  // Every graphics response is held back for 0.3 seconds, so nothing has arrived when the script
  // destroys the cache object.
  server->SetFault("/vesperhold/graphics/*", {.delaySeconds = 0.3});
  engine::Image* image = MakeImage("img");
  engine::Image* other = MakeImage("other");
  engine::SceneObject::Create("holder");
  Lua(R"(
    texts = {}
    local function ask()
      mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "icons/gem.png")
      mgr:HolderLoadSpriteFromAB(SceneObject.Find("other"):GetComponent("Image"), "sprites.unity3d", "gem")
      mgr:LoadFile(SceneObject.Find("holder"), "data/cfg.txt", function(t) table.insert(texts, t) end)
    end
    ask()
    Object.DestroyImmediate(SceneObject.Find("CacheManager"))
    ask()
  )");
  ASSERT_TRUE(Wait([&] { return image->sprite() && other->sprite() && manager->fileCallDic.empty(); }))
      << luatest::Joined(log);
  // Two functions were handed to LoadFile, one per round, yet only one may have run: a count of 2
  // would mean that the destroyed round delivered as well.
  Lua(R"(assert(#texts == 1 and texts[1] == "config", tostring(texts[1])))");
  EXPECT_TRUE(manager->ImageDic.empty());
  EXPECT_TRUE(manager->fileCallDic.empty());
  EXPECT_TRUE(manager->bundleImageDic.empty());
}

// A raw space would end the target of an HTTP request line, so it has to be encoded for the
// request, while the file is still found under its plain name.
TEST_F(AssetsFaultTest, NamesWithASpaceDownload) {
  graphics.Write("icons/with space.png", Png({8, 0, 0, 255}));
  graphics.Write("data/with space.txt", "spaced");
  engine::Image* image = MakeImage("img");
  engine::SceneObject::Create("holder");
  Lua(R"(
    mgr:HolderLoadSprite(SceneObject.Find("img"):GetComponent("Image"), "icons/with space.png")
    mgr:LoadFile(SceneObject.Find("holder"), "data/with space.txt", function(t) got = t end)
  )");
  ASSERT_TRUE(Wait([&] { return image->sprite() != nullptr && manager->fileCallDic.empty(); })) << luatest::Joined(log);
  Lua(R"(assert(got == "spaced", tostring(got)))");
  EXPECT_FALSE(log.ContainsSubstring("Malformed"));
}

TEST_F(AssetsFaultTest, OutsideNamesAreEscapedAndCutInLogLines) {
  engine::SceneObject::Create("holder");
  // 5 bytes of folder plus 3000 letters give the 3005 that the cut log line reports at the end of
  // the test.
  const std::string longName = "data/" + std::string(3000, 'n');
  // Refused for its NUL byte, with the name escaped in the error too.
  Lua(R"(
    local ok, err = pcall(function() mgr:LoadFile(SceneObject.Find('holder'), 'data/a\nb\0c', function() end) end)
    assert(not ok and not err:find("\n"), err)
  )");
  Lua("mgr:LoadFile(SceneObject.Find('holder'), '" + longName + "', function() end)");
  // The line feed and the NUL each become a four-character escape: a, \x0a, b, \x00, c. Both lines
  // are in the log although the call failed, so they are written before the name is refused.
  EXPECT_TRUE(log.Contains("LoadFile:assetName-->data/a\\x0ab\\x00c"));
  EXPECT_TRUE(log.Contains("LoadFile-->data--->a\\x0ab\\x00c"));
  // A damaged local bundle whose name holds a line feed.
  data.Write("appcradle/bad\nname.unity3d", "not a bundle");
  MakeImage("img");
  Lua(R"(mgr:HolderLoadSpriteFromAB(SceneObject.Find("img"):GetComponent("Image"), "bad\nname", "gem"))");
  EXPECT_TRUE(log.ContainsSubstring("ResourceManager: ")) << luatest::Joined(log);
  // Only lines that start with one of the two prefixes are checked. The limit of 1100 is far below
  // the 3005 bytes of the long name, so an uncut name cannot pass.
  for (const std::string& line : log.texts()) {
    if (line.rfind("LoadFile", 0) != 0 && line.rfind("ResourceManager", 0) != 0) continue;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_LT(line.size(), 1100u);
  }
  EXPECT_TRUE(log.ContainsSubstring("... (3005 bytes)"));
}

}  // namespace
}  // namespace contenttest
