// Timer, sound, object pools and the resource manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "lua/engine_view/ui_script_components.h"
#include "framework/facade.h"
#include "framework/object_pool.h"
#include "framework/object_pool_manager.h"
#include "framework/resource_manager.h"
#include "framework/sound_manager.h"
#include "framework/timer_manager.h"
#include "support/test_player.h"

using namespace framework;

namespace {
// Exercises the managers as components on one host object, and ObjectPool on its own. The bundle
// tests write real bundle files and a manifest into a temporary folder, point a ResourceManager at
// it, call Initialize, and only then load. Open bundles and the Facade outlive a single test, so
// the destructor clears both.
class ManagersTest : public testsupport::PlayerTest {
 protected:
  ManagersTest() {
    lua::RegisterUiScriptMembers();  // prefabs and Lua classes need the registered types
    host = engine::SceneObject::Create("GameManager");
  }
  ~ManagersTest() override {
    engine::AssetBundle::UnloadAllAssetBundles(true);
    Facade::Reset();
  }
  engine::SceneObject* host;
};

constexpr const char* kCoin = R"({"name": "Coin", "children": [{"name": "Shine"}]})";
}  // namespace

TEST_F(ManagersTest, TimersTickInScaledTimeAndStopResumeRemove) {
  auto* timers = host->AddComponent<TimerManager>();
  int a = 0, b = 0;
  timers->AddTimer("a", 1.0f, [&] { ++a; });
  timers->AddTimer("b", 0.5f, [&] { ++b; });
  // Ten frames of 0.1 s make one second: "a" fires once at 1.0, "b" at 0.5 and at 1.0.
  StepFrames(10, 0.1f);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  timers->StopTimer("a");
  // Only "b" runs in this second and goes from 2 to 4.
  StepFrames(10, 0.1f);
  EXPECT_EQ(a, 1);
  timers->ResumeTimer("a");
  timers->RemoveTimer("b");
  // Now "a" runs again and reaches 2, while "b" is gone and stays at 4.
  StepFrames(10, 0.1f);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);
  EXPECT_FALSE(timers->HasTimer("b"));
  engine::LogCapture log;
  timers->AddTimer("bad", 0, [] {});
  EXPECT_TRUE(log.ContainsSubstring("needs a positive interval"));
}

TEST_F(ManagersTest, SoundIsRecordedAndLogged) {
  engine::LogCapture log;
  auto* sound = host->AddComponent<SoundManager>();
  sound->PlaySound("coin");
  sound->PlayBacksound("lobby");
  sound->PlayBacksound("lobby");  // already playing
  sound->PlayBacksound("lobby", false);
  // "coin" and the first "lobby" are recorded. Neither the repeated request nor the call with
  // false adds an entry; the latter clears the current background sound.
  ASSERT_EQ(sound->played().size(), 2u);
  EXPECT_EQ(sound->played()[0].name, "coin");
  EXPECT_TRUE(sound->played()[1].background);
  EXPECT_EQ(sound->currentBacksound(), "");
  EXPECT_TRUE(log.Contains("SoundManager: play sound coin"));
}

TEST(ObjectPoolTest, CountsAndDoubleReleaseMessage) {
  int got = 0, released = 0;
  // The callbacks are, in order: on get, on release, and the maker of a new element.
  ObjectPool<int> pool([&](int&) { ++got; }, [&](int&) { ++released; }, [] { return 7; });
  EXPECT_EQ(pool.Get(), 7);  // empty: a fresh element
  EXPECT_EQ(pool.countAll, 1);
  // The pool takes back a value it did not hand out. One element was made and one is now held, so
  // none counts as active.
  pool.Release(3);
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(pool.countActive(), 0);
  engine::LogCapture log;
  pool.Release(3);
  EXPECT_TRUE(log.Contains("Internal error. Trying to destroy object that is already released to pool."));
  EXPECT_EQ(pool.countInactive(), 2);  // it still goes on
  // The released 3 is handed out again instead of a new 7.
  EXPECT_EQ(pool.Get(), 3);
  EXPECT_EQ(got, 2);
  // The release callback ran for the double release too.
  EXPECT_EQ(released, 2);
}

TEST_F(ManagersTest, SceneObjectPoolsReuseInstances) {
  auto* pools = host->AddComponent<ObjectPoolManager>();
  std::shared_ptr<engine::SceneObject> prefab = engine::LoadObjectTemplate(kCoin, "Coin");
  ASSERT_TRUE(prefab);
  auto* pool = pools->CreatePool("coins", 2, 3, prefab);
  // Both counts are 2 before the first Get, so the pool fills up to its first number when it is
  // created.
  EXPECT_EQ(pool->countAll(), 2);
  EXPECT_EQ(pool->countInactive(), 2);
  engine::SceneObject* coin = pools->Get("coins");
  ASSERT_NE(coin, nullptr);
  EXPECT_TRUE(coin->activeInHierarchy());
  EXPECT_EQ(coin->transform()->Find("Shine")->sceneObject()->name, "Shine");
  pools->Release("coins", coin);
  EXPECT_FALSE(coin->activeInHierarchy());
  // Another idle coin is in the pool as well, so getting this one back shows that the last one
  // released goes out first.
  EXPECT_EQ(pools->Get("coins"), coin);
  EXPECT_EQ(pools->Get("none"), nullptr);
}

TEST_F(ManagersTest, ResourceManagerOpensBundlesOnceWithDependencies) {
  testsupport::TempDir data;
  engine::AssetBundleWriter common("common.unity3d");
  common.AddAsset("Shared.prefab", "SceneObject", R"({"name": "Shared"})");
  ASSERT_TRUE(common.WriteTo(data.str() + "/common.unity3d"));
  engine::AssetBundleWriter panels("panels.unity3d");
  panels.AddAsset("LoginPanel.prefab", "SceneObject", R"({"name": "LoginPanel"})");
  panels.SetDependencies({"common.unity3d"});
  ASSERT_TRUE(panels.WriteTo(data.str() + "/panels.unity3d"));
  // Each bundle's entry starts with the list of bundles it depends on; "common.unity3d" has none.
  engine::AssetBundleManifest::Bundles manifest{{"panels.unity3d", {{"common.unity3d"}, "h1"}},
                                                {"common.unity3d", {{}, "h2"}}};
  // The manifest is itself a bundle, stored in the data folder under the name "StreamingAssets",
  // and has to be there before Initialize.
  ASSERT_TRUE(engine::AssetBundleWriter::ForManifest(manifest).WriteTo(data.str() + "/StreamingAssets"));

  auto* res = host->AddComponent<ResourceManager>();
  res->SetDataFolder(data.str());
  res->Initialize();
  ASSERT_NE(res->manifest(), nullptr);
  // The name is put in lower case and gets the extension unless it already has it, so "Panels" and
  // "panels" mean the same bundle.
  EXPECT_EQ(ResourceManager::BundleFileName("Panels"), "panels.unity3d");
  EXPECT_EQ(ResourceManager::BundleFileName("x.unity3d"), "x.unity3d");

  auto prefab = res->LoadAsset("Panels", "LoginPanel");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->name, "LoginPanel");
  EXPECT_TRUE(res->IsLoaded("common"));                       // its dependency came first
  EXPECT_EQ(res->LoadAsset("panels", "LoginPanel"), prefab);  // the same open bundle
  EXPECT_EQ(res->LoadAsset("panels", "Missing"), nullptr);
  EXPECT_EQ(res->LoadAsset("nothere", "X"), nullptr);
  // A failed open must not leave the name behind as loaded.
  EXPECT_FALSE(res->IsLoaded("nothere"));
  engine::LogCapture log;
  // A name that climbs out of the data folder is turned down with a log line of its own, and the
  // caller gets null.
  EXPECT_EQ(res->LoadAsset("../outside", "X"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("refused bundle name"));
}

TEST_F(ManagersTest, ResourceManagerStartsWithoutManifest) {
  testsupport::TempDir data;
  auto* res = host->AddComponent<ResourceManager>();
  res->SetDataFolder(data.str());
  res->Initialize();
  // Without a "StreamingAssets" file Initialize still returns, and the manifest stays null.
  EXPECT_EQ(res->manifest(), nullptr);
}

namespace {
struct CycleCase {
  const char* what;
  std::map<std::string, std::vector<std::string>> dependencies;  // bundle -> direct dependencies
  const char* cycleLine;
};

// Writes each bundle with one template "<Name>Panel" and the manifest linking them.
void WriteLinkedBundles(const std::string& folder, const std::map<std::string, std::vector<std::string>>& deps) {
  engine::AssetBundleManifest::Bundles manifest;
  for (auto& [bundle, list] : deps) {
    engine::AssetBundleWriter writer(bundle);
    writer.AddAsset("Panel.prefab", "SceneObject", R"({"name": "Panel"})");
    // The same list goes into the bundle and into the manifest, so the two agree.
    writer.SetDependencies(list);
    // A failed assert here ends only this helper; the calling test goes on.
    ASSERT_TRUE(writer.WriteTo(folder + "/" + bundle));
    manifest[bundle] = {list, "h"};
  }
  ASSERT_TRUE(engine::AssetBundleWriter::ForManifest(manifest).WriteTo(folder + "/StreamingAssets"));
}
}  // namespace

TEST_F(ManagersTest, ResourceManagerOpensEachBundleOfADependencyCycleOnce) {
  // Each case loads "a", and the line shows the first loop met on the way down. In the last case
  // "a" needs "b" first, and "b" needs "a", which is still being loaded, so the loop a, b, a is
  // reported before "c" comes up.
  const CycleCase cases[] = {
      {"itself",
       {{"a.unity3d", {"a.unity3d"}}},
       "ResourceManager: bundles depend on each other in a cycle: a.unity3d -> a.unity3d"},
      {"two",
       {{"a.unity3d", {"b.unity3d"}}, {"b.unity3d", {"a.unity3d"}}},
       "ResourceManager: bundles depend on each other in a cycle: a.unity3d -> b.unity3d -> a.unity3d"},
      {"each on the other two",
       {{"a.unity3d", {"b.unity3d", "c.unity3d"}},
        {"b.unity3d", {"a.unity3d", "c.unity3d"}},
        {"c.unity3d", {"a.unity3d", "b.unity3d"}}},
       "ResourceManager: bundles depend on each other in a cycle: a.unity3d -> b.unity3d -> a.unity3d"},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir data;
    WriteLinkedBundles(data.str(), c.dependencies);
    auto* res = host->AddComponent<ResourceManager>();
    res->SetDataFolder(data.str());
    res->Initialize();
    engine::LogCapture log;
    EXPECT_NE(res->LoadAsset("a", "Panel"), nullptr);  // the first load works
    EXPECT_TRUE(log.Contains(c.cycleLine)) << ::testing::PrintToString(log.texts());
    // This message would mean that a bundle was opened a second time.
    EXPECT_FALSE(log.ContainsSubstring("already loaded"));
    EXPECT_LE(log.texts().size(), 3u);
    for (auto& [bundle, deps] : c.dependencies) EXPECT_TRUE(res->IsLoaded(bundle)) << bundle;
    // The cases share bundle names but use different folders, so both the manager and the open
    // bundles must go before the next round.
    engine::Object::DestroyImmediate(res);
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }
}

TEST_F(ManagersTest, ResourceManagerTriesABrokenDependencyOnceInALoad) {
  testsupport::TempDir data;
  // Three bundles each needing the other two; "b" and "c" cannot be read.
  WriteLinkedBundles(data.str(), {{"a.unity3d", {"b.unity3d", "c.unity3d"}},
                                  {"b.unity3d", {"a.unity3d", "c.unity3d"}},
                                  {"c.unity3d", {"a.unity3d", "b.unity3d"}}});
  // Overwrites the two files after the manifest was written, so the manifest still lists them as
  // dependencies.
  for (const char* broken : {"b.unity3d", "c.unity3d"}) data.Write(broken, "not a zip");
  auto* res = host->AddComponent<ResourceManager>();
  res->SetDataFolder(data.str());
  res->Initialize();
  engine::LogCapture log;
  EXPECT_NE(res->LoadAsset("a", "Panel"), nullptr);
  const auto lines = log.texts();
  // "a" asks for "b", which finds the loop back to "a" and then asks for "c". "c" fails first,
  // then "b" itself, and when "a" reaches "c" in its own list it is not tried again.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);  // the cycle, "c", "b"
  EXPECT_EQ(lines[0], "ResourceManager: bundles depend on each other in a cycle: a.unity3d -> b.unity3d -> a.unity3d");
  EXPECT_NE(lines[1].find("c.unity3d"), std::string::npos);
  EXPECT_NE(lines[2].find("b.unity3d"), std::string::npos);
  EXPECT_FALSE(res->IsLoaded("b"));
}

TEST_F(ManagersTest, ResourceManagerLoadsTheDependenciesOfADownloadedBundleWithoutItself) {
  testsupport::TempDir data;
  WriteLinkedBundles(data.str(), {{"pop.unity3d", {"common.unity3d"}}, {"common.unity3d", {"pop.unity3d"}}});
  // Removed only after the manifest was written, so the links of "pop" are still known while its
  // file is missing.
  std::filesystem::remove(data.str() + "/pop.unity3d");  // it arrives by download
  auto* res = host->AddComponent<ResourceManager>();
  res->SetDataFolder(data.str());
  res->Initialize();
  engine::LogCapture log;
  // Opens what "pop" needs but not "pop" itself, although "common" leads back to it; the loop is
  // still logged, starting from "pop".
  res->LoadDependencies("pop");
  EXPECT_TRUE(res->IsLoaded("common"));
  EXPECT_TRUE(log.Contains(
      "ResourceManager: bundles depend on each other in a cycle: pop.unity3d -> common.unity3d -> pop.unity3d"))
      << ::testing::PrintToString(log.texts());
}
