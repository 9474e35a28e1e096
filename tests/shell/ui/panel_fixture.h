#pragma once
// A scene with the tagged UI roots, the resource manager reading bundles from
// the data folder, the panel manager, and Lua tables that write down what
// reaches them:
//   UI (canvas, 1920x1080)
//     ViewContent   tagged "ViewContent"
//     PopContent    tagged "PopContent"
// Bundles are written by the test into the data folder (or served).
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/scene.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"
#include "framework/resource_manager.h"
#include "script_bound_fixture.h"
#include "shell/common/util.h"
#include "shell/ui/panel_manager.h"

namespace paneltest {

inline constexpr const char* kScene = R"({"objects": [
  {"name": "UI", "ui": true, "components": [{"type": "Canvas"}], "children": [
    {"name": "ViewContent", "tag": "ViewContent", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}]},
    {"name": "PopContent", "tag": "PopContent", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}]}
  ]}
]})";

// A screen of 800x600 in the middle with the button "Buy" (200x100) at its
// centre, and LuaFields naming the button and the title.
inline std::string Screen(const std::string& name) {
  return R"({"name": ")" + name + R"(", "ui": true, "layer": 5,
    "components": [
      {"type": "UiRect", "fields": {"anchoredPosition": [30, 20], "sizeDelta": [800, 600]}},
      {"type": "Image", "fields": {"hitTarget": false}},
      {"type": "LuaFields", "fields": {"fields": [
        {"type": "Button", "obj": {"ref": "Buy", "component": "Button"}, "key": "buy"},
        {"type": "GameObject", "obj": {"ref": "Title"}, "key": ""}]}}],
    "children": [
      {"name": "Buy", "components": [{"type": "UiRect", "fields": {"sizeDelta": [200, 100]}},
                                     {"type": "Image"}, {"type": "Button"}]},
      {"name": "Title", "components": [{"type": "UiRect", "fields": {"sizeDelta": [400, 50]}}]}]})";
}

// The base layer: its own layer root and popup root, both covering it.
inline std::string BaseLayer(const std::string& name = "PersistentUILayerPanel") {
  const char* stretch =
      R"({"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}})";
  return R"({"name": ")" + name + R"(", "ui": true, "children": [
    {"name": "LayerContent", "components": [)" +
         stretch + R"(]},
    {"name": "PopContent", "components": [)" +
         stretch + R"(]}]})";
}

class PanelTest : public scriptbound::ScriptBoundTest {
 protected:
  PanelTest() {
    engine::AssetBundle::UnloadAllAssetBundles(false);  // downloaded ones stay loaded otherwise
    auto roots = engine::LoadSceneTemplate(kScene, "PanelScene");
    engine::Scenes::GetActiveScene()->AddRootObjects(std::move(*roots));
    std::filesystem::create_directories(shell::Util::DataPath());
    auto& facade = framework::Facade::Instance();
    resources = facade.AddManager<framework::ResourceManager>(shell::ManagerName::Resource);
    resources->SetDataFolder(shell::Util::DataPath());
    resources->Initialize();
    panels = facade.AddManager<shell::PanelManager>(shell::ManagerName::Panel);
    Run(R"(
      calls = {}
      function note(...)
        local t = {}
        for i = 1, select("#", ...) do t[#t + 1] = tostring((select(i, ...))) end
        calls[#calls + 1] = table.concat(t, " ")
      end
      function tags() return table.concat(calls, ",") end
      -- A Lua table for the instance `name`, as the game's panel scripts are.
      function Table(name)
        _G[name] = {
          Awake = function(go) note("Awake", go.name, go.transform.parent.name) end,
          Start = function(...) note("Start", name, select("#", ...)) end,
        }
      end
      function Made(tag) return function(go) note(tag, go.name) end end
      pm = Managers.GetPanelManager()
    )");
    Step();
  }

  ~PanelTest() override { engine::AssetBundle::UnloadAllAssetBundles(false); }

  using Prefabs = std::vector<std::pair<std::string, std::string>>;  // asset name -> JSON
  // The bytes of the bundle `file` holding these prefab templates.
  static std::string Bundle(const std::string& file, const Prefabs& prefabs) {
    engine::AssetBundleWriter writer(file);
    for (auto& [asset, json] : prefabs) EXPECT_TRUE(writer.AddAsset(asset + ".prefab", "SceneObject", json));
    return writer.ToBytes().value_or("");
  }
  // The same, written into the data folder.
  void WriteBundle(const std::string& file, const Prefabs& prefabs) {
    std::ofstream(shell::Util::DataPath() + file, std::ios::binary) << Bundle(file, prefabs);
  }
  std::string Tags() {
    auto v = state().CallFunction("tags");
    return v.empty() ? "" : v[0].string();
  }
  // Clicks the object at a hierarchy path as a player would.
  void ClickPath(const std::string& path) {
    Run("clickId = Automation.Click('" + path + "')");
    Finish(static_cast<engine::Gestures::Id>(state().GetGlobal("clickId").number()));
  }
  engine::Transform* Root(const char* name) {
    return engine::SceneObject::Find(std::string("UI/") + name)->transform();
  }
  static std::vector<std::string> ChildNames(const engine::Transform* t) {
    std::vector<std::string> names;
    for (engine::Transform* c : t->children())
      if (!c->sceneObject()->IsDestroyed()) names.push_back(c->sceneObject()->name);
    return names;
  }
  // The rectangle in screen pixels (the canvas is at scale 1).
  static engine::Rect ScreenRect(const engine::SceneObject* go) {
    engine::Vector3 c[4];
    go->uiRect()->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
  }

  framework::ResourceManager* resources = nullptr;
  shell::PanelManager* panels = nullptr;
};

}  // namespace paneltest
