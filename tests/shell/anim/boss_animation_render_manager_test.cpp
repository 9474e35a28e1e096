// The boss render manager as scripts use it: a camera group far off, a node
// per boss 450 units apart, each camera rendering into a texture of its own
// with the prototype's size and format.
#include "shell/anim/boss_animation_render_manager.h"

#include <optional>
#include <string>

#include "boss_render_fixture.h"
#include "engine/scene.h"
#include "engine/templates/object_template.h"
#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/render_texture.h"
#include "shell/anim/camera_group.h"

using namespace engine;

namespace {

using bosstest::BossRenderTest;
using shell::BossAnimationRenderManager;

TEST(BossBaseName, IsTheNameAfterTheLastSlashBeforeTheFirstDot) {
  struct Case {
    const char* asset;
    std::optional<std::string> base;
  };
  // In "a/b/dragon.tar.gz" the part after the last slash is "dragon.tar.gz", and cutting at its
  // first dot leaves "dragon". In "bosses/.hidden" the dot comes first, so the name would be empty
  // and the result is nullopt.
  const Case cases[] = {{"bosses/dragon_01.ext", "dragon_01"}, {"dragon_01.ext", "dragon_01"},
                        {"a/b/dragon.tar.gz", "dragon"},       {"dragon", std::nullopt},
                        {"bosses.v2/dragon", std::nullopt},  // the dot is before the last "/"
                        {"bosses/.hidden", std::nullopt},      {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(BossAnimationRenderManager::BaseName(c.asset), c.base) << c.asset;
}

TEST_F(BossRenderTest, InitPutsTheGroupFarOffAndBossesSit450Apart) {
  // The loop only repeats the request: its names are never used, and all three calls ask for the
  // same boss.
  Run(R"(
    bosses:Init()
    for _, name in ipairs({"one", "two", "three"}) do
      bosses:InitBossTemplate("Bosses", "bosses/dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
    end
  )");
  SceneObject* group = manager->cameraGroup.Get();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->transform()->position(), (Vector3{-1400, -800, 0}));
  // The same boss three times: one node, at the third slot (created in the frame of Init: the first slot is 450).
  ASSERT_EQ(ChildNames(group->transform()), (std::vector<std::string>{"dragon_01Node"}));
  EXPECT_EQ(group->transform()->GetChild(0)->localPosition().x, 1350);
  // curX holds the next free slot: 450, 900 and 1350 are used up, so it stands at 1800. Replacing
  // a node does not give its slot back.
  EXPECT_EQ(manager->group.Get()->curX, 1800);
}

TEST_F(BossRenderTest, EachBossGetsItsNodeCameraAndTexture) {
  // The placement mixes numbers with numeric strings, and both must be accepted. Textures are
  // looked up by base name, so "dragon_01.prefab" and "bosses/dragon_01.ext" give the same one,
  // and an unknown name gives nil without an error.
  Run(R"(
    bosses:Init()
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 5, y = "-7.5", width = "2", height = 3})
    bosses:InitBossTemplate("MoreBosses", "golem.prefab", {x = 0, y = 0, width = 1, height = 1})
    bosses:InitBossTemplate("MoreBosses", "x/imp.prefab", {x = 0, y = 0, width = 1, height = 1})
    tex = bosses:GetTextureByName("dragon_01.prefab")
    assert(tex.name == "dragon_01" and tex.width == 64 and tex.height == 32)
    assert(bosses:GetTextureByName("bosses/dragon_01.ext") == tex)
    assert(bosses:GetTextureByName("golem.x") ~= tex)
    assert(bosses:GetTextureByName("nobody.prefab") == nil)
  )");
  Transform* group = manager->cameraGroup.Get()->transform();
  // The node's name is the base name plus "Node", so "x/imp.prefab" gives "impNode". The fatal
  // check also guards the GetChild calls below.
  ASSERT_EQ(ChildNames(group), (std::vector<std::string>{"dragon_01Node", "golemNode", "impNode"}));
  const float xs[] = {450, 900, 1350};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group->GetChild(i)->localPosition(), (Vector3{xs[i], 0, 0}));
  Transform* boss = group->Find("dragon_01Node/dragon_01");
  ASSERT_NE(boss, nullptr);
  // x and y come from the placement, while z is 1 although the placement has no z.
  EXPECT_EQ(boss->localPosition(), (Vector3{5, -7.5f, 1}));
  // Width and height of the placement are used as scale factors, not as sizes in units.
  EXPECT_EQ(boss->localScale(), (Vector3{2, 3, 1}));
  auto* camera = group->GetChild(0)->sceneObject()->GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  RenderTexture* texture = camera->targetTexture();
  ASSERT_NE(texture, nullptr);
  // The texture handed to scripts must be the very one the camera draws into; a mere copy of the
  // same size would never show the boss.
  EXPECT_EQ(texture, manager->GetTextureByName("dragon_01.prefab"));
  EXPECT_EQ(texture->format, RenderTexture::Format::RGB24);
  EXPECT_EQ(texture->camera(), camera);
}

TEST_F(BossRenderTest, ABossShownAgainReplacesItsNodeAtTheNextSlotWithANewTexture) {
  // The second request names the asset with its folder. Both names shorten to "dragon_01", which
  // is what makes it the same boss.
  Run(R"(
    bosses:Init()
    local where = {x = 0, y = 0, width = 1, height = 1}
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", where)
    first = bosses:GetTextureByName("dragon_01.prefab")
    bosses:InitBossTemplate("Bosses", "bosses/dragon_01.prefab", where)
    second = bosses:GetTextureByName("dragon_01.prefab")
    assert(second ~= nil and second ~= first)
  )");
  Transform* group = manager->cameraGroup.Get()->transform();
  // The test takes no Step before this count, so the old node must already have left the group
  // when the second request is done.
  ASSERT_EQ(group->childCount(), 1);
  EXPECT_EQ(group->GetChild(0)->localPosition().x, 900);
}

TEST_F(BossRenderTest, AfterRemoveAllNodeANewInitIsNeeded) {
  // Both handles are nil and the texture is forgotten as soon as RemoveAllNode returns. The
  // request after it must not raise a script error, only log that Init is missing.
  Run(R"(
    bosses:Init()
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
    bosses:RemoveAllNode()
    assert(bosses.cameraGroup == nil and bosses.group == nil)
    assert(bosses:GetTextureByName("dragon_01.prefab") == nil)
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
  )");
  EXPECT_TRUE(log.Contains("BossAnimationRenderManager: no camera group for the boss \"dragon_01\": call Init first"))
      << luatest::Joined(log);
  // The scene is searched by name only after a frame has passed, unlike the handles, which the
  // script checked at once.
  Step();
  EXPECT_EQ(SceneObject::Find("CameraGroup"), nullptr);
  Run(R"(
    bosses:Init()
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
    assert(bosses:GetTextureByName("dragon_01.prefab") ~= nil)
  )");
  // Slots are counted in the group, not in the manager, so a new group starts at 450 again.
  EXPECT_EQ(manager->cameraGroup.Get()->transform()->GetChild(0)->localPosition().x, 450);
}

TEST_F(BossRenderTest, ASecondInitReplacesTheGroup) {
  Run(R"(
    bosses:Init()
    bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1})
    first = bosses.cameraGroup
    bosses:Init()
    assert(bosses.cameraGroup ~= first and bosses:GetTextureByName("dragon_01.prefab") == nil)
  )");
  Step();
  // Finding the group by name would give one object and could not reveal a second one left behind,
  // so the root objects that carry a CameraGroup are counted.
  int groups = 0;
  for (SceneObject* root : Scenes::GetActiveScene()->GetRootSceneObjects())
    groups += root->GetComponent<shell::CameraGroup>() ? 1 : 0;
  EXPECT_EQ(groups, 1);
}

TEST_F(BossRenderTest, BadRequestsAreRefusedWithOneLine) {
  struct Case {
    const char* call;
    const char* line;
  };
  // Each call breaks one thing: the asset name, a missing field, a field that is no number, an
  // unknown template, an unknown bundle. The last case shows that the texture look-up checks the
  // name in the same way and with the same line.
  const Case cases[] = {
      {R"(bosses:InitBossTemplate("Bosses", "bosses/dragon", {x = 0, y = 0, width = 1, height = 1}))",
       R"(BossAnimationRenderManager: the boss asset name "bosses/dragon" has no "." after its last "/")"},
      {R"(bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = 0, y = 0, width = 1}))",
       R"(BossAnimationRenderManager: the placement of "dragon_01.prefab" has no "height")"},
      {R"(bosses:InitBossTemplate("Bosses", "dragon_01.prefab", {x = "left", y = 0, width = 1, height = 1}))",
       R"(BossAnimationRenderManager: the placement of "dragon_01.prefab" has "x" = "left", not a number)"},
      {R"(bosses:InitBossTemplate("Bosses", "missing.prefab", {x = 0, y = 0, width = 1, height = 1}))",
       R"(BossAnimationRenderManager: no template "missing.prefab" in the bundle "Bosses")"},
      {R"(bosses:InitBossTemplate("Nowhere", "dragon_01.prefab", {x = 0, y = 0, width = 1, height = 1}))",
       R"(BossAnimationRenderManager: no template "dragon_01.prefab" in the bundle "Nowhere")"},
      {R"(assert(bosses:GetTextureByName("bosses/dragon") == nil))",
       R"(BossAnimationRenderManager: the boss asset name "bosses/dragon" has no "." after its last "/")"},
  };
  Run("bosses:Init()");
  for (const Case& c : cases) {
    // The first and last cases expect the same line, so without clearing, the last could pass on
    // what the first one logged.
    log.Clear();
    Run(c.call);
    EXPECT_TRUE(log.Contains(c.line)) << c.call << "\n" << luatest::Joined(log);
    // A refusal must come before anything is added to the group, or a half-made node would stay
    // behind.
    EXPECT_EQ(manager->cameraGroup.Get()->transform()->childCount(), 0) << c.call;
  }
}

// A group made in the scene with its own settings: the template's offset
// spaces the nodes; without a prototype texture or a node camera nothing is made.
TEST_F(BossRenderTest, TheGroupsOffsetSpacesTheNodesAndMissingPartsRefuseTheBoss) {
  auto node = LoadObjectTemplate(bosstest::kBossNode, "BossNode");
  auto bare = LoadObjectTemplate(R"({"name": "Bare"})", "Bare");
  auto boss = LoadObjectTemplate(R"({"name": "Boss", "ui": true})", "Boss");
  ASSERT_TRUE(node && bare && boss);
  auto* go = SceneObject::Create("Stage");
  auto* group = go->AddComponent<shell::CameraGroup>();
  EXPECT_EQ(group->curX, 450);  // ready as soon as it exists
  // The node template has a camera here, so the missing renderTex is the only reason to refuse.
  // The next call has the texture but no camera, which shows the other refusal alone.
  EXPECT_EQ(group->AddBoss(*node, *boss, "a", {}), nullptr);
  EXPECT_TRUE(log.Contains("CameraGroup: no renderTex to copy for the boss \"a\"")) << luatest::Joined(log);
  group->renderTex = RenderTexture::Create(32, 16, "proto");
  EXPECT_EQ(group->AddBoss(*bare, *boss, "a", {}), nullptr);
  EXPECT_TRUE(log.Contains("CameraGroup: the node template \"Bare\" has no Camera")) << luatest::Joined(log);
  EXPECT_EQ(go->transform()->childCount(), 0);
  // curX was set to 450 when the component was made, so changing the offset alone would leave the
  // first node at 450. With both at 300 the nodes land at 300 and 600.
  group->offset = 300;
  group->curX = 300;
  ASSERT_NE(group->AddBoss(*node, *boss, "a", {}), nullptr);
  ASSERT_NE(group->AddBoss(*node, *boss, "b", {}), nullptr);
  EXPECT_EQ(go->transform()->Find("aNode")->localPosition().x, 300);
  EXPECT_EQ(go->transform()->Find("bNode")->localPosition().x, 600);
  // The width comes from the 32x16 prototype set above, not from the 64x32 one in the fixture's
  // bundle.
  EXPECT_EQ(group->TextureOf("b")->width(), 32);
}

// A boss whose script takes the whole stage down as it wakes.
TEST_F(BossRenderTest, ABossWhoseScriptDestroysTheGroupAsItWakesLeavesNothingBehind) {
  WriteBundle("wreckers.unity3d",
              {{"wrecker.prefab", R"({"name": "wrecker", "components": [{"type": "LuaBehaviour"}]})"}}, {});
  // The raw string needs the "lua" delimiter because the script contains a closing parenthesis
  // followed by a quote, which would end a plain one. Awake runs inside InitBossTemplate and
  // DestroyImmediate acts at once, so the group disappears in the middle of that call, and
  // whatever follows the copying must not rely on the group still being there.
  Run(R"lua(
    _G["wrecker(Clone)"] = { Awake = function() Object.DestroyImmediate(bosses.cameraGroup) end }  -- the copy wakes before it is named
    bosses:Init()
    bosses:InitBossTemplate("Wreckers", "wrecker.prefab", {x = 0, y = 0, width = 1, height = 1})
    assert(bosses.cameraGroup == nil and bosses:GetTextureByName("wrecker.prefab") == nil)
  )lua");
  Step();
  // The node made for the boss has to go down with the group and not turn up elsewhere in the
  // scene.
  EXPECT_EQ(SceneObject::Find("wreckerNode"), nullptr);
}

}  // namespace
