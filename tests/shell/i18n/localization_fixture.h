#pragma once
// A device profile with a chosen language, a preference store in memory, a
// real Lua state for the text tables and a fresh localization service for
// every test.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/device/platform.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "lua/lua_test.h"
#include "shell/i18n/localization_system.h"

namespace i18ntest {

inline constexpr const char* kSettings = R"({
  "app": { "version": "1.0", "package_name": "com.example.l10n" },
  "device": { "model": "Model M", "os": "OS", "android_id": "aid", "unique_id": "uid" }
})";

class LocalizationTest : public luatest::LuaFixture<testsupport::PlayerTest> {
 protected:
  LocalizationTest() {
    engine::Preferences::DeleteAll();
    SetLanguage("English");
  }
  ~LocalizationTest() override {
    shell::LocalizationSystem::ResetForTests();
    engine::Platform::Shutdown();
  }

  // Configures the device language; the next Instance() reads it.
  void SetLanguage(const std::string& language) {
    shell::LocalizationSystem::ResetForTests();
    engine::Settings settings = engine::Settings::Parse(kSettings, "test.json");
    settings.ApplyOverride("device.system_language=" + language);
    engine::Platform::Configure(settings, {"/pkg", "", ""});
  }

  shell::LocalizationSystem& l10n() { return shell::LocalizationSystem::Instance(); }

  // The table a Lua expression makes.
  lua::Table Table(std::string_view expression) {
    auto results = lua.Execute("return " + std::string(expression), "table");
    if (!results || results->empty() || results->front().type() != lua::Value::Type::Table) {
      ADD_FAILURE() << "not a table: " << expression << "\n" << luatest::Joined(log);
      return {};
    }
    return results->front().table().Clone();
  }

  size_t ErrorCount(std::string_view text) const {
    size_t n = 0;
    for (auto& e : log.entries()) n += e.level == engine::LogLevel::Error && e.text == text;
    return n;
  }
};

}  // namespace i18ntest
