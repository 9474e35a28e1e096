#pragma once
// The download cache against the development server on 127.0.0.1, which
// serves a temporary graphics folder under the graphics URL; the Lua, resource
// and web request managers registered under their names, the shell's script
// face in the Lua manager's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "framework/resource_manager.h"
#include "lua/lua_test.h"
#include "shell/boot/names.h"
#include "shell/content/cache_manager.h"
#include "shell/i18n/localization_system.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"
#include "support/platform_fixture.h"
#include "tools/devserver/dev_server.h"

namespace contenttest {

// A 3x2 PNG whose bottom-left pixel is `corner`.
inline std::string Png(engine::Rgba8 corner = {10, 20, 30, 255}) {
  engine::Texture texture(3, 2);
  texture.SetPixel(0, 0, corner);
  texture.SetPixel(2, 1, {200, 100, 50, 255});
  return texture.EncodeToPNG();
}

inline std::string Wav() { return engine::AudioClip::Create("tone", 441, 1, 44100)->EncodeToWav(); }

// A bundle archive holding `files` (entry name -> bytes).
inline std::string Bundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
  engine::AssetBundleWriter writer(name);
  for (auto& [entry, bytes] : files) writer.AddFile(entry, bytes);
  return *writer.ToBytes();
}

class ContentTest : public testsupport::PlatformTest {
 protected:
  ContentTest() {
    shell::VHConst::Reset();
    shell::LocalizationSystem::ResetForTests();
    shell::Install();
    engine::WebRequest::SetPumpWaitMilliseconds(5);
    devtools::DevServerOptions options;
    options.signing = devtools::SigningFromSettings(engine::Settings::Parse(testsupport::kTestSettings, "test"));
    options.graphicsDir = graphics.str();
    std::string error;
    server = devtools::DevServer::Start(std::move(options), &error);
    if (!server) {
      ADD_FAILURE() << error;
      return;
    }
    engine::WebRequest::SetExtraCaFile(server->caFile());
    Reconfigure({"servers.prod_url=" + server->url() + "/vesperhold"});
    shell::VHConst::Reset();

    engine::SceneObject::Create("GameManager");
    auto& facade = framework::Facade::Instance();
    luaManager = facade.AddManager<framework::LuaManager>(shell::ManagerName::Lua);
    resources = facade.AddManager<framework::ResourceManager>(shell::ManagerName::Resource);
    resources->SetDataFolder(DataPath());
    manager = facade.AddManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
    Lua(luatest::kHelpers);
  }

  ~ContentTest() override {
    player().Shutdown();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    if (server) server->Stop();
    shell::Uninstall();
    shell::VHConst::Reset();
    shell::LocalizationSystem::ResetForTests();
    engine::WebRequest::SetExtraCaFile("");
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }

  void Lua(std::string_view code) { ASSERT_TRUE(luaManager->state()->DoString(code, "test")) << luatest::Joined(log); }

  // Where the server answers graphics: VHServerUrls' graphicsURL.
  std::string GraphicsUrl(const std::string& name = {}) const { return server->Url("/vesperhold/graphics/" + name); }
  std::string CacheFile(const std::string& relative) const { return DataPath() + "Cache/" + relative; }
  bool Cached(const std::string& relative) const { return std::filesystem::exists(CacheFile(relative)); }
  std::string ReadCache(const std::string& relative) const { return data.Read("appcradle/Cache/" + relative); }

  // Graphics requests the server has seen, by path below the graphics URL.
  std::vector<std::string> Fetched() const {
    std::vector<std::string> out;
    const std::string prefix = "/vesperhold/graphics/";
    for (auto& r : server->requests())
      if (r.path.rfind(prefix, 0) == 0) out.push_back(r.path.substr(prefix.size()));
    return out;
  }

  // Pumps until `done` holds (the server answers on its own threads).
  bool Wait(const std::function<bool()>& done) { return StepUntil(done, 3000); }

  engine::LogCapture log;  // first: outlives everything that logs
  testsupport::TempDir graphics;
  std::unique_ptr<devtools::DevServer> server;
  framework::LuaManager* luaManager = nullptr;
  framework::ResourceManager* resources = nullptr;
  shell::WebRequestManager* manager = nullptr;
};

}  // namespace contenttest
