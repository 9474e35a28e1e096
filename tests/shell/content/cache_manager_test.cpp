// The download cache's five kinds: who is told what, what lands in the cache
// folder and when, and what is refused.
#include <filesystem>
#include <optional>

#include "content_fixture.h"
#include "support/fault_server.h"

namespace contenttest {
namespace {

using shell::CacheManager;
using shell::CacheRequestError;
using Kind = CacheManager::ActionType;

// Drives CacheManager::DownLoad for textures, sprites, audio clips, bundles and text files against
// a local development server. A request registers its callback under its kind and key, is answered
// from the cache folder if the file is there, and is fetched otherwise; the callback runs before
// the bytes are written. The tests watch this through the callbacks, the pending counts, the
// server's request list and the cache files. Downloads complete while frames are stepped, so a
// test pumps with Wait or StepFrames before it looks at results.
class CacheManagerTest : public ContentTest {
 protected:
  // Asks GetCache on each call, so a test that has destroyed the manager gets the new instance and
  // not a stale pointer.
  CacheManager* cache() { return CacheManager::GetCache(); }
  // The failure line the cache logs for a request of `url`.
  static std::string FailureLine(const std::string& error, const std::string& url) {
    return "Error:" + error + "\nurl " + url;
  }
};

TEST_F(CacheManagerTest, GetCacheMakesOneInstanceOnItsOwnObjectAndAgainOnceDestroyed) {
  CacheManager* first = CacheManager::GetCache();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sceneObject()->name, "CacheManager");
  EXPECT_EQ(CacheManager::GetCache(), first);
  EXPECT_EQ(first->cachePath(), DataPath() + "Cache");
  // DestroyImmediate removes the object without waiting for a frame, so the next GetCache already
  // has to make a new instance.
  engine::Object::DestroyImmediate(first->sceneObject());
  CacheManager* second = CacheManager::GetCache();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->IsDestroyed());
  // Looking up the object by name must find the second one, which shows that the destroyed one no
  // longer answers to it.
  EXPECT_EQ(engine::SceneObject::Find("CacheManager"), second->sceneObject());
}

TEST_F(CacheManagerTest, EachKindIsDeliveredThenWrittenAndServedFromTheCacheNextTime) {
  const std::string png = Png(), wav = Wav(), text = "line one\nline two";
  const std::string bundle = Bundle("pack.unity3d", {{"star.png", png}});
  graphics.Write("t/tex.png", png);
  graphics.Write("s/spr.png", png);
  graphics.Write("a/tone.wav", wav);
  graphics.Write("pack.unity3d", bundle);
  graphics.Write("d/cfg.txt", text);

  std::shared_ptr<engine::Texture> texture;
  std::shared_ptr<engine::Sprite> sprite;
  std::shared_ptr<engine::AudioClip> clip;
  std::shared_ptr<engine::AssetBundle> loaded;
  std::optional<std::string> file;
  std::vector<std::string> cachedAtCallback;
  auto note = [&](const std::string& rel) {
    if (Cached(rel)) cachedAtCallback.push_back(rel);
  };
  cache()->DownLoad(1, GraphicsUrl("t/tex.png"), "t/tex.png", CacheManager::TextureCallback([&](auto t) {
                      note("t/tex.png");
                      texture = t;
                    }));
  cache()->DownLoad(2, GraphicsUrl("s/spr.png"), "s/spr.png", CacheManager::SpriteCallback([&](auto s) {
                      note("s/spr.png");
                      sprite = s;
                    }));
  cache()->DownLoad(3, GraphicsUrl("a/tone.wav"), "a/tone.wav", CacheManager::AudioCallback([&](auto c) {
                      note("a/tone.wav");
                      clip = c;
                    }));
  cache()->DownLoad(4, GraphicsUrl("pack.unity3d"), "pack.unity3d", CacheManager::BundleCallback([&](auto b) {
                      note("pack.unity3d");
                      loaded = b;
                    }));
  cache()->DownLoad(5, GraphicsUrl("d/cfg.txt"), "d/cfg.txt", CacheManager::FileCallback([&](const std::string& t) {
                      note("d/cfg.txt");
                      file = t;
                    }));
  EXPECT_EQ(CacheManager::PendingCount(), 5u);
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; })) << luatest::Joined(log);

  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->GetPixel(0, 0), (engine::Rgba8{10, 20, 30, 255}));
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect.width, 3);
  EXPECT_EQ(sprite->rect.height, 2);
  EXPECT_EQ(sprite->pivot.x, 0.5f);
  EXPECT_EQ(sprite->pivot.y, 0.5f);
  EXPECT_EQ(sprite->pixelsPerUnit, 100);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 441);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->Contains("star.png"));
  EXPECT_EQ(file, text);
  // Written after the callback ran, byte for byte as the server sent it.
  EXPECT_TRUE(cachedAtCallback.empty()) << cachedAtCallback.front();
  EXPECT_EQ(ReadCache("t/tex.png"), png);
  EXPECT_EQ(ReadCache("s/spr.png"), png);
  EXPECT_EQ(ReadCache("a/tone.wav"), wav);
  EXPECT_EQ(ReadCache("pack.unity3d"), bundle);
  EXPECT_EQ(ReadCache("d/cfg.txt"), text);
  EXPECT_EQ(Fetched().size(), 5u);

  // Again: read from the cache file (changed here to tell it from the
  // server's), no request, nothing written.
  data.Write("appcradle/Cache/d/cfg.txt", "from the cache");
  const auto written = std::filesystem::last_write_time(CacheFile("t/tex.png"));
  file.reset();
  texture.reset();
  cache()->DownLoad(5, GraphicsUrl("d/cfg.txt"), "d/cfg.txt",
                    CacheManager::FileCallback([&](const std::string& t) { file = t; }));
  cache()->DownLoad(1, GraphicsUrl("t/tex.png"), "/t/tex.png",
                    CacheManager::TextureCallback([&](auto t) { texture = t; }));
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; }));
  EXPECT_EQ(file, "from the cache");
  EXPECT_TRUE(texture);
  EXPECT_EQ(Fetched().size(), 5u);
  EXPECT_EQ(std::filesystem::last_write_time(CacheFile("t/tex.png")), written);
}

TEST_F(CacheManagerTest, LeadingSlashesNameTheSameFileAndItsFolderIsMadeOnTheFirstWrite) {
  graphics.Write("icons/a.png", Png());
  bool done = false;
  cache()->DownLoad(7, GraphicsUrl("icons/a.png"), "//icons/a.png",
                    CacheManager::SpriteCallback([&](auto s) { done = s != nullptr; }));
  // Waits for the file and not for the callback, because the write comes after the callback and
  // done alone could be true too early.
  ASSERT_TRUE(Wait([&] { return Cached("icons/a.png"); }));
  EXPECT_TRUE(done);
  EXPECT_TRUE(std::filesystem::is_directory(DataPath() + "Cache/icons"));
  done = false;
  cache()->DownLoad(7, GraphicsUrl("icons/a.png"), "icons/a.png",
                    CacheManager::SpriteCallback([&](auto s) { done = s != nullptr; }));
  ASSERT_TRUE(Wait([&] { return done; }));
  // The second request gave the path without slashes and still found the file, so the server saw a
  // single fetch.
  EXPECT_EQ(Fetched(), std::vector<std::string>{"icons/a.png"});
}

TEST_F(CacheManagerTest, ASecondSpriteRequestForAKeyTellsTheFirstCallerNothingAtOnce) {
  graphics.Write("one.png", Png({1, 1, 1, 255}));
  graphics.Write("two.png", Png({2, 2, 2, 255}));
  std::vector<std::string> calls;
  cache()->DownLoad(9, GraphicsUrl("one.png"), "one.png", CacheManager::SpriteCallback([&](auto s) {
                      calls.push_back(s ? "first sprite" : "first nothing");
                    }));
  cache()->DownLoad(
      9, GraphicsUrl("two.png"), "two.png", CacheManager::SpriteCallback([&](auto s) {
        calls.push_back(s ? "second " + std::to_string(s->texture()->GetPixel(0, 0).r) : "second nothing");
      }));
  EXPECT_EQ(calls, std::vector<std::string>{"first nothing"});
  ASSERT_TRUE(Wait([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[1], "second 2");
  StepFrames(5);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_FALSE(Cached("one.png"));  // its routine was stopped
}

TEST_F(CacheManagerTest, TheOtherKindsRefuseASecondRequestForAPendingKeyAndStartNothing) {
  graphics.Write("x.png", Png());
  graphics.Write("x.txt", "x");
  graphics.Write("x.wav", Wav());
  graphics.Write("x.unity3d", Bundle("x.unity3d", {}));
  // The delay keeps the four requests pending while the refusals below are tried.
  server->SetFault("/vesperhold/graphics/*", {.delaySeconds = 0.2});
  int delivered = 0;
  // Takes any arguments, so one lambda serves all four callback types.
  auto count = [&](auto&&...) { ++delivered; };
  cache()->DownLoad(3, GraphicsUrl("x.png"), "x.png", CacheManager::TextureCallback(count));
  cache()->DownLoad(3, GraphicsUrl("x.txt"), "x.txt", CacheManager::FileCallback(count));
  cache()->DownLoad(3, GraphicsUrl("x.wav"), "x.wav", CacheManager::AudioCallback(count));
  cache()->DownLoad(3, GraphicsUrl("x.unity3d"), "x.unity3d", CacheManager::BundleCallback(count));
  struct Case {
    const char* what;
    std::function<void()> ask;
    const char* message;
  };
  // Each case repeats the kind and key with a different path, which shows that the refusal goes by
  // kind and key and not by file.
  const std::vector<Case> cases = {
      {"texture", [&] { cache()->DownLoad(3, GraphicsUrl("x.png"), "y.png", CacheManager::TextureCallback(count)); },
       "CacheManager: a texture download for key 3 is already pending"},
      {"file", [&] { cache()->DownLoad(3, GraphicsUrl("x.txt"), "y.txt", CacheManager::FileCallback(count)); },
       "CacheManager: a file download for key 3 is already pending"},
      {"audio", [&] { cache()->DownLoad(3, GraphicsUrl("x.wav"), "y.wav", CacheManager::AudioCallback(count)); },
       "CacheManager: an audio clip download for key 3 is already pending"},
      {"bundle",
       [&] { cache()->DownLoad(3, GraphicsUrl("x.unity3d"), "y.unity3d", CacheManager::BundleCallback(count)); },
       "CacheManager: an asset bundle download for key 3 is already pending"},
  };
  for (const Case& c : cases) {
    try {
      c.ask();
      ADD_FAILURE() << c.what << " was not refused";
    } catch (const CacheRequestError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The refused requests neither added an entry nor removed one. They did not stop the running
  // bundle routine either, since it still delivers below.
  EXPECT_EQ(CacheManager::PendingCount(), 4u);
  // Each new request for key 3 stopped the routine of the one before: only
  // the last (the bundle) is still fetched.
  ASSERT_TRUE(Wait([&] { return delivered == 1; }));
  StepFrames(3);
  EXPECT_EQ(delivered, 1);
  EXPECT_FALSE(Cached("y.png"));
  // Stopping a routine does not free its key: the texture stays registered, while the bundle's key
  // was released on delivery.
  EXPECT_TRUE(CacheManager::IsPending(Kind::Texture, 3));
  EXPECT_FALSE(CacheManager::IsPending(Kind::Bundle, 3));
}

TEST_F(CacheManagerTest, IdentifierPathsThatWouldLeaveTheCacheFolderAreRefusedAndNothingIsWritten) {
  graphics.Write("x.txt", "x");
  // Paths are judged after the dots are resolved. In "/a/../../x.txt" the first ".." cancels "a"
  // and the second climbs out of the folder, while "a/.." resolves to the cache folder itself and
  // is refused too. The text with a NUL is shown in the message only up to that byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../x.txt", "CacheManager: refused cache path '../x.txt': it leaves the cache folder"},
      {"/a/../../x.txt", "CacheManager: refused cache path '/a/../../x.txt': it leaves the cache folder"},
      {"a/..", "CacheManager: refused cache path 'a/..': it leaves the cache folder"},
      {std::string("a\0b", 3), "CacheManager: refused cache path 'a...': it holds a NUL byte"},
      {"", "CacheManager: refused cache path '': it names no file"},
      {"///", "CacheManager: refused cache path '///': it names no file"},
  };
  for (auto& [path, message] : cases) {
    // Counts through the numeric values of ActionType. The bound 5 and the switch below go
    // together, so a new kind needs a change in both.
    for (int kind = 0; kind < 5; ++kind) {
      try {
        switch (static_cast<Kind>(kind)) {
          case Kind::Texture: cache()->DownLoad(1, GraphicsUrl("x.txt"), path, CacheManager::TextureCallback()); break;
          case Kind::Sprite: cache()->DownLoad(1, GraphicsUrl("x.txt"), path, CacheManager::SpriteCallback()); break;
          case Kind::Audio: cache()->DownLoad(1, GraphicsUrl("x.txt"), path, CacheManager::AudioCallback()); break;
          case Kind::Bundle: cache()->DownLoad(1, GraphicsUrl("x.txt"), path, CacheManager::BundleCallback()); break;
          case Kind::File: cache()->DownLoad(1, GraphicsUrl("x.txt"), path, CacheManager::FileCallback()); break;
        }
        ADD_FAILURE() << "not refused: kind " << kind << " '" << path << "'";
      } catch (const CacheRequestError& e) {
        EXPECT_EQ(e.what(), message);
      }
    }
  }
  // No key is left registered, so a refused path does not block a later request.
  EXPECT_EQ(CacheManager::PendingCount(), 0u);
  // Some frames pass so that a request started by mistake would have time to reach the server.
  StepFrames(10);
  EXPECT_TRUE(Fetched().empty());
  EXPECT_FALSE(std::filesystem::exists(data.path() / "x.txt"));
  // The cache folder lies directly in appcradle, so "../x.txt" would have been written here.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "appcradle" / "x.txt"));
}

TEST_F(CacheManagerTest, FailuresTellOnlySpriteAndFileCallersAndWriteNothing) {
  server->SetFault("/vesperhold/graphics/gone/*", {.status = 500});
  std::vector<std::string> calls;
  auto tell = [&](const std::string& what) { return [&calls, what](auto&&...) { calls.push_back(what); }; };
  cache()->DownLoad(1, GraphicsUrl("gone/t.png"), "gone/t.png", CacheManager::TextureCallback(tell("texture")));
  cache()->DownLoad(2, GraphicsUrl("gone/a.wav"), "gone/a.wav", CacheManager::AudioCallback(tell("audio")));
  cache()->DownLoad(3, GraphicsUrl("gone/b.unity3d"), "gone/b.unity3d", CacheManager::BundleCallback(tell("bundle")));
  cache()->DownLoad(4, GraphicsUrl("gone/s.png"), "gone/s.png",
                    CacheManager::SpriteCallback([&](auto s) { calls.push_back(s ? "sprite" : "sprite nothing"); }));
  cache()->DownLoad(5, GraphicsUrl("gone/f.txt"), "gone/f.txt",
                    CacheManager::FileCallback([&](const std::string& t) { calls.push_back("file " + t); }));
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; }));
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"file {\"results\":false}", "sprite nothing"}));
  for (const char* name : {"gone/t.png", "gone/a.wav", "gone/b.unity3d", "gone/f.txt"})
    EXPECT_TRUE(log.Contains(FailureLine("HTTP/1.1 500 Internal Server Error", GraphicsUrl(name)))) << name;
  EXPECT_FALSE(log.ContainsSubstring("gone/s.png"));  // sprites fail without a line
  EXPECT_FALSE(std::filesystem::exists(DataPath() + "Cache/gone"));
}

TEST_F(CacheManagerTest, ADownloadCutShortWritesNothing) {
  // The reply announces 1000 bytes, sends ten and ends.
  testsupport::FaultServer cut(testsupport::FaultServer::Always(
                                   {{{0, testsupport::FaultServer::Head(200, 1000) + std::string(10, 'x')}}, false}),
                               std::nullopt);
  std::optional<std::string> text;
  const std::string url = cut.Url("/cut.txt", "http");
  cache()->DownLoad(1, url, "cut.txt", CacheManager::FileCallback([&](const std::string& t) { text = t; }));
  ASSERT_TRUE(Wait([&] { return text.has_value(); }));
  // The caller gets the fixed failure text and not the ten bytes that did arrive.
  EXPECT_EQ(*text, CacheManager::kFailedFileText);
  EXPECT_FALSE(Cached("cut.txt"));
  EXPECT_TRUE(log.ContainsSubstring("\nurl " + url));
}

TEST_F(CacheManagerTest, ABundleTheEngineHasLoadedIsHandedOverInALaterFrameWithoutARequest) {
  // The bundle is loaded under the name that is requested below, which is how the manager can find
  // it without a download.
  auto loaded = engine::AssetBundle::LoadFromMemory(Bundle("panels.unity3d", {{"a.txt", "a"}}));
  ASSERT_TRUE(loaded);
  std::shared_ptr<engine::AssetBundle> got;
  // A plain lambda picks the bundle form by its parameter (how panels call it).
  cache()->DownLoad(0, GraphicsUrl("panels.unity3d"), "panels.unity3d",
                    [&](std::shared_ptr<engine::AssetBundle> b) { got = b; });
  EXPECT_FALSE(got);  // never inside DownLoad
  Step();
  // One frame is enough, and the caller receives the very object that was loaded before, not a
  // second copy.
  EXPECT_EQ(got, loaded);
  StepFrames(5);
  // The graphics folder holds no such file, so the bundle cannot have come from the server.
  EXPECT_TRUE(Fetched().empty());
  EXPECT_FALSE(Cached("panels.unity3d"));
  EXPECT_EQ(CacheManager::PendingCount(), 0u);
}

// The engine knows a bundle by the name in its index, which may differ from
// the file it came from: a second download of that file still finds it.
TEST_F(CacheManagerTest, ABundleNamedOtherwiseThanItsFileIsHandedOverAgainWithoutARequest) {
  graphics.Write("store-v2.unity3d", Bundle("store.unity3d", {{"a.txt", "a"}}));
  std::shared_ptr<engine::AssetBundle> first, second;
  cache()->DownLoad(0, GraphicsUrl("store-v2.unity3d"), "store-v2.unity3d",
                    CacheManager::BundleCallback([&](auto b) { first = b; }));
  ASSERT_TRUE(Wait([&] { return first != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(first->name, "store.unity3d");
  const size_t requests = Fetched().size();
  cache()->DownLoad(1, GraphicsUrl("store-v2.unity3d"), "store-v2.unity3d",
                    CacheManager::BundleCallback([&](auto b) { second = b; }));
  ASSERT_TRUE(Wait([&] { return second != nullptr; })) << luatest::Joined(log);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Fetched().size(), requests);
  // Unloaded, it is fetched (from the cache) and loaded again.
  first->Unload(true);
  first.reset();
  second.reset();
  cache()->DownLoad(2, GraphicsUrl("store-v2.unity3d"), "store-v2.unity3d",
                    CacheManager::BundleCallback([&](auto b) { second = b; }));
  ASSERT_TRUE(Wait([&] { return second != nullptr; })) << luatest::Joined(log);
  EXPECT_TRUE(second->isLoaded());
}

TEST_F(CacheManagerTest, ADownloadedBundleHasItsRecordedDependenciesLoadedFirst) {
  engine::AssetBundleWriter common("common.unity3d");
  common.AddFile("shared.txt", "shared");
  ASSERT_TRUE(common.WriteTo(DataPath() + "common.unity3d"));
  engine::AssetBundleManifest::Bundles bundles;
  bundles["common.unity3d"] = {};
  // The manifest records that the shop bundle depends on the common one. The common bundle is
  // placed in the data folder and not on the server.
  bundles["shop.unity3d"] = {{"common.unity3d"}, ""};
  ASSERT_TRUE(engine::AssetBundleWriter::ForManifest(bundles).WriteTo(DataPath() + "StreamingAssets"));
  // Has to come after both archives are written, so that the resource manager finds the manifest
  // on disk.
  resources->Initialize();
  graphics.Write("shop.unity3d", Bundle("shop.unity3d", {{"item.txt", "item"}}));
  bool commonWasLoaded = false;
  std::shared_ptr<engine::AssetBundle> got;
  cache()->DownLoad(0, GraphicsUrl("shop.unity3d"), "shop.unity3d", CacheManager::BundleCallback([&](auto b) {
                      // Noted inside the callback, because a check after the wait could not tell
                      // whether the dependency was loaded before or after delivery.
                      commonWasLoaded = engine::AssetBundle::FindLoaded("common.unity3d") != nullptr;
                      got = b;
                    }));
  EXPECT_FALSE(resources->IsLoaded("common"));
  ASSERT_TRUE(Wait([&] { return got != nullptr; }));
  EXPECT_TRUE(commonWasLoaded);
  // The resource manager is asked for the name without its extension, whereas the engine's own
  // lookup above uses the full file name.
  EXPECT_TRUE(resources->IsLoaded("common"));
}

TEST_F(CacheManagerTest, AnEmptyUrlStartsNothingAndLeavesTheCallbackRegistered) {
  cache()->DownLoad(4, "", "a.txt", CacheManager::FileCallback([](const std::string&) {}));
  StepFrames(3);
  EXPECT_TRUE(CacheManager::IsPending(Kind::File, 4));
  // The key is still held by the request with the empty URL, so even a request with a proper URL
  // is refused.
  EXPECT_THROW(cache()->DownLoad(4, GraphicsUrl("a.txt"), "a.txt", CacheManager::FileCallback()), CacheRequestError);
}

TEST_F(CacheManagerTest, DestroyingTheManagerStopsItsDownloadsAndFreesTheirKeys) {
  graphics.Write("slow.txt", "slow");
  // The delay makes sure the download is still under way when its manager is destroyed.
  server->SetFault("/vesperhold/graphics/slow.txt", {.delaySeconds = 0.3});
  int calls = 0;
  CacheManager* first = cache();
  first->DownLoad(6, GraphicsUrl("slow.txt"), "slow.txt", CacheManager::FileCallback([&](auto&) { ++calls; }));
  engine::Object::Destroy(first->sceneObject());
  // Destroy takes effect with the frame, so a step is needed before the pending count is read.
  Step();
  EXPECT_EQ(CacheManager::PendingCount(), 0u);
  std::optional<std::string> text;
  server->ClearFaults();
  // The new manager accepts key 6 for a file. Had the destroyed one kept it, this call would
  // throw, since files refuse a key that is pending.
  cache()->DownLoad(6, GraphicsUrl("slow.txt"), "slow.txt",
                    CacheManager::FileCallback([&](const std::string& t) { text = t; }));
  ASSERT_TRUE(Wait([&] { return text.has_value(); }));
  EXPECT_EQ(*text, "slow");
  // Gives the first download further frames in which a stray callback would be counted.
  StepFrames(30);
  EXPECT_EQ(calls, 0);
}

TEST_F(CacheManagerTest, ACallbackMayAskAgainForItsOwnKey) {
  graphics.Write("a.png", Png());
  graphics.Write("b.txt", "b");
  std::vector<std::string> calls;
  cache()->DownLoad(8, GraphicsUrl("a.png"), "a.png", CacheManager::SpriteCallback([&](auto s) {
                      calls.push_back(s ? "sprite" : "nothing");
                      // Asks for the same kind and key from inside the callback. A key still
                      // pending at this point would make the manager tell the outer callback
                      // "nothing", so it must be released before the callback runs.
                      cache()->DownLoad(8, GraphicsUrl("a.png"), "a.png", CacheManager::SpriteCallback([&](auto s2) {
                                          calls.push_back(s2 ? "again sprite" : "again nothing");
                                        }));
                    }));
  ASSERT_TRUE(Wait([&] { return calls.size() == 2; }));
  // The missing "nothing" shows that the inner request did not count as a replacement of the outer
  // one.
  EXPECT_EQ(calls, (std::vector<std::string>{"sprite", "again sprite"}));
}

}  // namespace
}  // namespace contenttest
