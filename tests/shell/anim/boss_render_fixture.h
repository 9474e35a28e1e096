#pragma once
// The boss render manager over bundles in the data folder: "BossAnimate"
// with the camera group (a 64x32 RGB24 prototype texture) and the node (a
// camera 50 units high), and "Bosses" with the boss "dragon_01": a world
// canvas 100x50 with a red body, a green head that its clip
// "dragon_01-idle" moves, and a controller; "MoreBosses" holds two more
// of its kind, "golem" and "x/imp".
#include <string>

#include "engine/assets/asset_bundle.h"
#include "framework/facade.h"
#include "shell/anim/boss_animation_render_manager.h"
#include "shell/ui/panel_fixture.h"

namespace bosstest {

inline constexpr const char* kCameraGroup = R"({"name": "CameraGroup", "components": [
  {"type": "CameraGroup", "fields": {"renderTex": {"asset": "BossTexture"}}}]})";
inline constexpr const char* kBossNode = R"({"name": "BossNode", "components": [
  {"type": "Camera", "fields": {"orthographicSize": 25}}]})";
inline constexpr const char* kTexture = R"({"width": 64, "height": 32, "format": "RGB24"})";

inline constexpr const char* kDragon = R"({"name": "dragon_01", "ui": true, "components": [
    {"type": "UiRect", "fields": {"sizeDelta": [100, 50]}},
    {"type": "Canvas", "fields": {"renderMode": "InWorld"}},
    {"type": "ClipPlayer", "fields": {"clip": {"asset": "dragon_01-idle"}, "playAutomatically": false}},
    {"type": "VHAniController"}],
  "children": [
    {"name": "Body", "components": [{"type": "UiRect", "fields": {"sizeDelta": [60, 30]}},
                                    {"type": "Image", "fields": {"color": "#FF0000FF"}}]},
    {"name": "Head", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-40, 10], "sizeDelta": [20, 20]}},
                                    {"type": "Image", "fields": {"color": "#00FF00FF"}}]}]})";
// The head goes from the left to the right of the body in one second.
inline constexpr const char* kIdle = R"({"length": 1, "wrapMode": "HoldLast", "curves": [
  {"path": "Head", "property": "anchoredPosition.x", "interpolation": "Linear", "keys": [[0, -40], [1, 40]]}]})";

class BossRenderTest : public paneltest::PanelTest {
 protected:
  BossRenderTest() {
    WriteBundle("bossanimate.unity3d", {{"CameraGroup.prefab", kCameraGroup}, {"BossNode.prefab", kBossNode}},
                {{"BossTexture.renderTexture", "RenderTexture", kTexture}});
    WriteBundle("bosses.unity3d", {{"bosses/dragon_01.prefab", kDragon}},
                {{"dragon_01-idle.anim", "AnimationClip", kIdle}});
    WriteBundle("morebosses.unity3d", {{"golem.prefab", kDragon}, {"x/imp.prefab", kDragon}},
                {{"dragon_01-idle.anim", "AnimationClip", kIdle}});
    manager = framework::Facade::Instance().AddManager<shell::BossAnimationRenderManager>(
        shell::ManagerName::BossAnimationRender);
    Run("bosses = Managers.GetBossAnimateManager()");
  }

  struct Asset {
    std::string entry, type, json;
  };
  void WriteBundle(const std::string& file, const Prefabs& prefabs, const std::vector<Asset>& others) {
    engine::AssetBundleWriter writer(file);
    for (auto& [asset, json] : prefabs) EXPECT_TRUE(writer.AddAsset(asset, "SceneObject", json));
    for (const Asset& a : others) EXPECT_TRUE(writer.AddAsset(a.entry, a.type, a.json));
    std::ofstream(shell::Util::DataPath() + file, std::ios::binary) << writer.ToBytes().value_or("");
  }

  shell::BossAnimationRenderManager* manager = nullptr;
};

}  // namespace bosstest
