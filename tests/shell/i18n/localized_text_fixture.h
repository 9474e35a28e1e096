#pragma once
// The localized text components on a camera canvas seen by "GuiCamera", on
// a small screen, with built-in resources holding per-language fonts that
// carry their own materials, the engine's and the labels' script faces in
// the Lua state, and helpers to make labels from object templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"
#include "localization_fixture.h"
#include "lua/engine_view/engine_view.h"
#include "shell/bindings.h"
#include "shell/i18n/localization_rich_text.h"
#include "shell/install.h"

namespace i18ntest {

class LocalizedTextTest : public LocalizationTest {
 protected:
  LocalizedTextTest() {
    shell::RegisterShellComponents();
    lua::OpenEngineView(lua);
    shell::BindLocalization(lua);
    Configure("English");
    UseFontPackage();
  }
  ~LocalizedTextTest() override { engine::Package::SetCurrent(nullptr); }

  // The device language and a 320x120 screen; the service is made anew.
  void Configure(const std::string& language) {
    shell::LocalizationSystem::ResetForTests();
    engine::Settings settings = engine::Settings::Parse(kSettings, "test.json");
    settings.ApplyOverride("device.system_language=" + language);
    settings.ApplyOverride("device.screen=[320,120]");
    engine::Platform::Configure(settings, {"/pkg", "", ""});
  }

  // Fonts "Arial@en" and "Arial@fr" with the materials "Font/SDF en" and
  // "Font/SDF fr", "Title@fr" (bold, with "Font/SDF fr"), a font "Plain"
  // named without a language, and the material "Font/Underlay".
  void UseFontPackage() {
    dir.Write("pkg/settings.json", "{}");
    dir.Write("pkg/Resources/Arial@en.font", R"({"file": "dejavu/DejaVuSans.ttf", "material": "Font/SDF en"})");
    dir.Write("pkg/Resources/Arial@fr.font", R"({"file": "dejavu/DejaVuSans.ttf", "material": "Font/SDF fr"})");
    dir.Write("pkg/Resources/Title@fr.font", R"({"file": "dejavu/DejaVuSans-Bold.ttf", "material": "Font/SDF fr"})");
    dir.Write("pkg/Resources/Plain.font", R"({"file": "dejavu/DejaVuSans.ttf"})");
    dir.Write("pkg/Resources/Font/SDF en.mat", R"({"shader": "UI/Distance Field"})");
    dir.Write("pkg/Resources/Font/SDF fr.mat", R"({"shader": "UI/Distance Field"})");
    dir.Write("pkg/Resources/Font/Underlay.mat", R"({"shader": "UI/Distance Field Underlay"})");
    UsePackage((dir.path() / "pkg").string());
  }
  void UsePackage(const std::string& folder) {
    engine::Package::SetCurrent(engine::Package::Open(folder, nullptr));
    ASSERT_TRUE(engine::Package::Current()) << folder;
  }

  // The scripts' text table.
  void Texts(std::string_view table) { l10n().InitContentTable(Table(table)); }

  // A camera canvas filling the screen, seen by "GuiCamera".
  engine::Canvas* MakeCanvas() {
    auto* cameraObject = engine::SceneObject::Create("GuiCamera");
    camera = cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform()->SetPosition({0, 0, -10});
    canvas = engine::SceneObject::Create("Canvas", true)->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::Canvas::RenderMode::OnCamera;
    canvas->worldCamera = camera;
    canvas->UpdateLayout();
    return canvas;
  }

  // An object template made live under the canvas (made on first use): its
  // components wake as a panel's would.
  engine::SceneObject* Make(std::string_view templateJson) {
    if (!canvas) MakeCanvas();
    std::string error;
    auto original = engine::LoadObjectTemplate(templateJson, "test.prefab", &error);
    EXPECT_TRUE(original) << error;
    if (!original) return nullptr;
    // Attached as it was loaded (no "(Clone)" in its name); it wakes here.
    original->transform()->SetParent(canvas->transform(), false);
    made.push_back(original);
    return engine::IsNull(original.get()) ? nullptr : original.get();
  }

  // A 300x60 label (at the canvas's centre) with this design-time text,
  // font and further fields (JSON members, "" for none).
  shell::LocalizationRichText* MakeLabel(std::string_view text, std::string_view font = "Arial@en",
                                         std::string_view fields = "", const char* name = "Title") {
    std::string json = std::string(R"({"name": ")") + name + R"(", "ui": true, "components": [
        {"type": "UiRect", "fields": {"sizeDelta": [300, 60]}},
        {"type": "LocalizationRichText", "fields": {"fontSize": 20, "text": )" +
                       Quoted(text) + (font.empty() ? "" : R"(, "font": {"resource": )" + Quoted(font) + "}") +
                       (fields.empty() ? "" : ", " + std::string(fields)) + "}}]}";
    engine::SceneObject* go = Make(json);
    return go ? go->GetComponent<shell::LocalizationRichText>() : nullptr;
  }

  static std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

  std::shared_ptr<engine::Material> ResourceMaterial(std::string_view path) {
    return engine::BuiltinResources::Load<engine::Material>(path);
  }

  testsupport::TempDir dir;
  std::vector<std::shared_ptr<engine::SceneObject>> made;
  engine::Camera* camera = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace i18ntest
