// Script face of the endpoints and the device identity: VHConst,
// VHServerUrls and BridgeProject. The build secrets (keys, salts, the seed
// constants) stay native: no script needs them.
#include <map>

#include "lua/class.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/net/bridge_project.h"
#include "shell/net/vh_const.h"

namespace shell {
namespace {

// SERVER_URL is the one property registered with a setter next to its getter, so a script's
// assignment goes through SetSERVER_URL. The entries made with Constant hand over their value at
// binding time.
void BindVHConst(lua::State& state) {
  lua::StaticClass(state, "VHConst")
      .StaticProperty("CUSTOM_DVID", &VHConst::CUSTOM_DVID)
      .StaticProperty("MENU_WITH_SERVER", &VHConst::MENU_WITH_SERVER)
      .StaticProperty("WITH_SERVERLIST", &VHConst::WITH_SERVERLIST)
      .StaticProperty("TIMESTAMP", &VHConst::TIMESTAMP)
      .StaticProperty("SERVER_URLS",
                      [] {
                        // Built afresh on each read, so a script that changes the result does not
                        // change the server list. The map sorts by name, which loses the order the
                        // drop-down shows, and emplace keeps the first URL if a name comes twice.
                        std::map<std::string, std::string> urls;
                        for (auto& [name, url] : VHConst::SERVER_URLS()) urls.emplace(name, url);
                        return urls;
                      })
      .StaticProperty("DEV_SERVER_URL", &VHConst::DEV_SERVER_URL)
      .StaticProperty("RES_URL", &VHConst::RES_URL)
      .StaticProperty("IS_DEVELOP", &VHConst::IS_DEVELOP)
      .StaticProperty("SERVER_URL", &VHConst::SERVER_URL, &VHConst::SetSERVER_URL)
      .StaticProperty("SERVER_ASSET_URL", &VHConst::SERVER_ASSET_URL)
      .Constant("SERVER_SUB_URL", VHConst::SERVER_SUB_URL)
      .Constant("SERVER_SUB_URL2", VHConst::SERVER_SUB_URL2)
      .Constant("AssetCacheDir", VHConst::AssetCacheDir)
      .Constant("TIME_OUT", VHConst::TIME_OUT);
}

// The URL getters return the current member on each read, so a script sees new values after
// loginReceived. Scripts reach the shared object through Instance.
void BindServerUrls(lua::State& state) {
  // Read-only for scripts: the URLs change through loginReceived only.
  lua::Class<VHServerUrls>(state, "VHServerUrls")
      .Property("mainURL", [](VHServerUrls& u) { return u.mainURL; })
      .Property("graphicsURL", [](VHServerUrls& u) { return u.graphicsURL; })
      .Property("particlesURL", [](VHServerUrls& u) { return u.particlesURL; })
      .Method("loginReceived",
              [](VHServerUrls& u, const lua::Table& table) {
                // A nil table is passed on as nullopt, not as an empty map, so loginReceived can
                // tell "no data" from "data without entries".
                if (!table.valid()) return u.loginReceived(std::nullopt);
                u.loginReceived(table.ToOrderedStringMap());
              })
      .StaticProperty("Instance", &VHServerUrls::Shared);
}

// Leaves out the Debug pair, the file paths and fileToString. GetDvId and GetAdId can return
// nullopt, so a script must be ready for a missing value.
void BindBridgeProject(lua::State& state) {
  // NewAndroidDvID is the deliberate way out when the identifier file no
  // longer deciphers: the game decides to start over as a new player.
  lua::StaticClass(state, "BridgeProject")
      .Function("GetDvId", &BridgeProject::GetDvId)
      .Function("NewAndroidDvID", &BridgeProject::NewAndroidDvID)
      .Function("GetAdId", &BridgeProject::GetAdId)
      .Function("GetAdEnabled", &BridgeProject::GetAdEnabled)
      .Function("GetAndroidID", &BridgeProject::GetAndroidID)
      .Function("Copy", &BridgeProject::Copy);
}

}  // namespace

void BindNetIdentity(lua::State& state) {
  BindVHConst(state);
  BindServerUrls(state);
  BindBridgeProject(state);
}

}  // namespace shell
