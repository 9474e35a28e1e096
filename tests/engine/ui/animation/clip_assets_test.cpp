// Clips as assets: a template's ClipPlayer with clips from the built-in
// resources and from a bundle, copies of it, and template faults.
#include <gtest/gtest.h>

#include <string>

#include "clip_test_support.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/animation/clip_player.h"
#include "support/test_player.h"

using namespace engine;
using cliptest::Listener;

namespace {

// Moves Arm's x in a straight line from 0 to 10 over one second, then starts again. The event at
// 0.5 lies between the two steps of ExpectPlaysIdle, so the numbers there depend on these.
const char* kIdle = R"({"length": 1, "wrapMode": "Loop", "events": [{"time": 0.5, "function": "Ping", "text": "idle"}],
                        "curves": [{"path": "Arm", "property": "position.x", "interpolation": "Linear",
                                    "keys": [[0, 0], [1, 10]]}]})";
// Its event is at time 0, so it checks that an event on the very first moment is not skipped.
const char* kAttack = R"({"length": 0.5, "events": [{"time": 0, "function": "Pong", "text": "attack"}]})";

// The Boss template; `where` is "resource" or "asset".
std::string BossTemplate(const std::string& where, const std::string& folder) {
  // Both forms differ just in the key and the folder put before each name. With "resource" and
  // "Anim/" the default clip becomes {"resource": "Anim/Boss-idle"}. The fields list both clips,
  // make idle the default and let it start by itself; Arm is the child that the idle curve moves.
  return R"({"components": [{"type": "Listener"}, {"type": "ClipPlayer", "fields": {
      "clips": [{")" +
         where + R"(": ")" + folder + R"(Boss-idle"}, {")" + where + R"(": ")" + folder + R"(Boss-attack"}],
      "clip": {")" +
         where + R"(": ")" + folder + R"(Boss-idle"}, "playAutomatically": true}}],
    "children": [{"name": "Arm"}]})";
}

// Sets up the clips and the Boss prefab in a temporary package, with no bundles loaded, and shares
// the playback check between the package and bundle tests.
class ClipAssetsTest : public testsupport::PlayerTest {
 protected:
  ClipAssetsTest() {
    cliptest::RegisterListener();
    // Raises the cap on frame time far above the steps used here, so that Step(0.75f) counts in
    // full.
    player_->mutableTime().maximumDeltaTime = 100;
    dir.Write("Resources/Anim/Boss-idle.anim", kIdle);
    dir.Write("Resources/Anim/Boss-attack.anim", kAttack);
    dir.Write("Resources/Prefabs/Boss.prefab", BossTemplate("resource", "Anim/"));
    std::string error;
    auto package = Package::Open(dir.str(), &error);
    EXPECT_TRUE(package) << error;
    Package::SetCurrent(package);
    // Starts without bundles from earlier tests, whose assets could otherwise be found by the same
    // names.
    AssetBundle::UnloadAllAssetBundles(true);
  }
  // Bundles and the current package are global, so both are released before the next test.
  ~ClipAssetsTest() override {
    AssetBundle::UnloadAllAssetBundles(true);
    Package::SetCurrent(nullptr);
  }

  // The spawned boss plays its default clip: the start, then the event, then the pose.
  void ExpectPlaysIdle(SceneObject* boss) {
    // An ASSERT in this helper leaves the helper alone; the calling test goes on and is still
    // marked as failed.
    auto* player = boss->GetComponent<ClipPlayer>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->clipCount(), 2);
    ASSERT_TRUE(player->clip());
    EXPECT_EQ(player->clip()->name, "Boss-idle");
    // The first frame starts the clip at time 0 and does not use up the 0.1 seconds, as the
    // position checked below shows.
    Step(0.1f);
    EXPECT_TRUE(player->IsPlaying("Boss-idle"));
    Step(0.75f);
    EXPECT_EQ(boss->GetComponent<Listener>()->Heard(), "Ping:idle");
    // The clip is at 0.75, so x is 0.75 * 10 = 7.5. Had the first step counted as well, it would
    // be 8.5. The event at 0.5 has been passed once.
    EXPECT_FLOAT_EQ(boss->transform()->Find("Arm")->localPosition().x, 7.5f);
    EXPECT_TRUE(player->Play("Boss-attack"));
    Step(0.1f);
    EXPECT_EQ(boss->GetComponent<Listener>()->Heard(), "Ping:idle Pong:attack");
  }

  testsupport::TempDir dir;
};

TEST_F(ClipAssetsTest, ATemplateFromTheResourcesPlaysItsClips) {
  auto prefab = BuiltinResources::Load<SceneObject>("Prefabs/Boss");
  ASSERT_TRUE(prefab);
  auto* template_player = prefab->GetComponent<ClipPlayer>();
  // The template holds the very clip that the resources hand out, not a copy.
  EXPECT_EQ(template_player->GetClip("Boss-idle"), BuiltinResources::Load<AnimationClip>("Anim/Boss-idle").get());
  SceneObject* boss = Instantiate(prefab.get());
  ExpectPlaysIdle(boss);
  EXPECT_FALSE(template_player->isPlaying());  // the template itself never plays
}

// Copies a boss that already has an event of its own, then checks what the two share and when they
// part.
TEST_F(ClipAssetsTest, ACopyOfALiveObjectHasTheSameClipsAndDefault) {
  SceneObject* boss = Instantiate(BuiltinResources::Load<SceneObject>("Prefabs/Boss").get());
  auto* original = boss->GetComponent<ClipPlayer>();
  // Added before the copy is made, so that the copy inherits it.
  ASSERT_TRUE(original->AddEvent({0.25f, "Pong", "own"}));
  SceneObject* copy = Instantiate(boss);
  auto* player = copy->GetComponent<ClipPlayer>();
  EXPECT_EQ(player->clips(), original->clips());
  EXPECT_EQ(player->clip(), original->clip());
  EXPECT_TRUE(player->playAutomatically);
  // The copy takes its own clip for its own events; the original keeps its.
  ASSERT_TRUE(player->AddEvent({0.75f, "Pong", "copy"}));
  // Until now both players pointed to one clip. Adding an event to the copy must not reach the
  // original, so the copy now has a different clip.
  EXPECT_NE(player->clip(), original->clip());
  EXPECT_EQ(original->clip()->events().size(), 2u);
  // The idle clip has one event, "own" makes two and "copy" makes three, while the original stays
  // at two.
  EXPECT_EQ(player->clip()->events().size(), 3u);
}

TEST_F(ClipAssetsTest, ATemplateFromABundlePlaysClipsOfTheBundle) {
  AssetBundleWriter writer("boss.unity3d");
  ASSERT_TRUE(writer.AddFile("anim/Boss-idle.anim", kIdle));
  ASSERT_TRUE(writer.AddFile("anim/Boss-attack.anim", kAttack));
  // The template names its clips with "asset" and the folder "anim/", so they come from this
  // bundle and not from the package, which has clips of the same names.
  ASSERT_TRUE(writer.AddAsset("Boss.prefab", "SceneObject", BossTemplate("asset", "anim/")));
  std::string error;
  auto bundle = AssetBundle::LoadFromMemory(*writer.ToBytes(), &error);
  ASSERT_TRUE(bundle) << error;
  // The bare file name is enough here, although the clip was stored under anim/.
  auto clip = bundle->LoadAsset<AnimationClip>("Boss-idle");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->wrapMode, AnimationClip::WrapMode::Loop);
  auto prefab = bundle->LoadAsset<SceneObject>("Boss");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->GetComponent<ClipPlayer>()->clip(), clip);  // one asset, shared
  SceneObject* boss = Instantiate(prefab.get());
  ExpectPlaysIdle(boss);

  // Done while the boss is alive and playing, to see how a player copes with losing its clips.
  bundle->Unload(true);  // the clips go with the bundle's assets
  Step(0.1f);
  EXPECT_FALSE(boss->GetComponent<ClipPlayer>()->isPlaying());
  // With its clips gone there is nothing to start, and Play reports that by returning false.
  EXPECT_FALSE(boss->GetComponent<ClipPlayer>()->Play());
}

// Faults in ClipPlayer's fields are reported in the same form as those of other components: a
// missing clip, a wrong JSON type and an unknown field.
TEST_F(ClipAssetsTest, TemplateFaultsNameTheField) {
  struct Case {
    const char* fields;
    const char* error;
  };
  const Case cases[] = {
      {R"("clip": {"resource": "Anim/Boss-run"})",
       "Template 'T': object 'T', component 'ClipPlayer', field 'clip': resource 'Anim/Boss-run' (AnimationClip) not "
       "found"},
      {R"("clips": {"resource": "Anim/Boss-idle"})",
       "Template 'T': object 'T', component 'ClipPlayer', field 'clips': expected a list, got an object"},
      {R"("autoplay": true)", "Template 'T': object 'T', component 'ClipPlayer': unknown field 'autoplay'"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The object has no name, so it takes the template's, which is why the messages say object
    // 'T'.
    const std::string json = std::string(R"({"components": [{"type": "ClipPlayer", "fields": {)") + c.fields + "}}]}";
    LogCapture log;
    EXPECT_FALSE(LoadObjectTemplate(json, "T", &error)) << c.fields;
    EXPECT_EQ(error, c.error) << c.fields;
  }
}

}  // namespace
