#pragma once
// A small screen with an overlay canvas, the shell's component types, and
// the package's built-in grey material taken from the demo package.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/assets/package.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui_rect.h"
#include "shell/install.h"
#include "shell/ui/drawing_features.h"
#include "shell/ui/effects/effect_components.h"
#include "support/platform_fixture.h"

namespace effectstest {

// The demo package's "Material/uigrey", written into `package` (opened again
// so that its built-in resources are listed anew).
inline void AddGreyMaterial(const testsupport::TempDir& package) {
  std::ifstream in(std::string(APPCRADLE_SOURCE_DIR) + "/demo/package/Resources/Material/uigrey.mat");
  ASSERT_TRUE(in);
  package.Write("Resources/Material/uigrey.mat",
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  engine::Package::SetCurrent(engine::Package::Open(package.str(), nullptr));
}

class EffectsTest : public testsupport::PlatformTest {
 protected:
  EffectsTest() : PlatformTest({"device.screen=[160,90]"}) {
    shell::RegisterShellComponents();
    shell::DeclareDrawingFeatures();
    canvas = engine::SceneObject::Create("Canvas", true)->AddComponent<engine::Canvas>();
  }

  // A T on a child of `parent`, centred `position` from the parent's centre.
  template <class T>
  T* Add(engine::Component* parent, const char* name, engine::Vector2 position, engine::Vector2 size) {
    auto* go = engine::SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->uiRect()->SetAnchoredPosition(position);
    go->uiRect()->SetSizeDelta(size);
    return go->AddComponent<T>();
  }

  engine::Canvas* canvas = nullptr;
};

}  // namespace effectstest
