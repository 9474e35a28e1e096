// Script face of the endpoints, the device identity and the request
// envelope and pipeline: VHConst, VHServerUrls, BridgeProject and
// WebRequestManager. The build secrets (keys, salts, the seed constants)
// stay native: no script needs them.
#include <map>

#include "framework/manager_base.h"
#include "lua/class.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/net/bridge_project.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request_manager.h"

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

// Gives a list of rows with the keys "name" and "value" in place of one table keyed by name. This
// keeps the order and repeated names: the pairs (a, 1) and (a, 2) become two rows, where a keyed
// table would hold only one.
std::vector<std::map<std::string, std::string>> FormDataForLua(std::string_view body) {
  std::vector<std::map<std::string, std::string>> out;
  for (auto& [name, value] : WebRequestManager::GetFormData(body)) out.push_back({{"name", name}, {"value", value}});
  return out;
}

// Binds the part of the manager that describes and signs requests; BindPipeline adds the sending
// part under the same class name. Several lambdas take a manager they do not use: they let scripts
// call static functions as methods on the instance.
void BindEnvelope(lua::State& state) {
  using W = WebRequestManager;
  lua::Class<W>(state, "WebRequestManager")
      .Base<framework::Manager>()
      .Property("serverTimeDelta", &W::serverTimeDelta)
      .Property("CurLanguage", &W::CurLanguage)
      .Property("kNewAdId", [](W&) { return std::string(W::kNewAdId); })
      .Property("kNewKeychain", [](W&) { return std::string(W::kNewKeychain); })
      .Constant("kNewAdId", W::kNewAdId)
      .Constant("kNewKeychain", W::kNewKeychain)
      .Method("QueryString", &W::QueryString)
      .Method("DeviceHash", [](W&, std::string_view id, std::string_view model) { return W::DeviceHash(id, model); })
      .Method("UpdateServerSeed", &W::UpdateServerSeed)
      .Method("getAdTrackingData", [](W&) { return W::getAdTrackingData(); })
      .Method("getDeviceModelIdentifier", [](W&) { return W::getDeviceModelIdentifier(); })
      .Method("StringEscapeURL", [](W&, std::string_view s) { return W::StringEscapeURL(s); })
      .Method("Sha1Signature", [](W&, std::string_view s) { return W::Sha1Signature(s); })
      .Method("SaltedPostBodyClearText", [](W&, std::string_view s) { return W::SaltedPostBodyClearText(s); })
      .Method("SaltedHashForPostBody", [](W&, std::string_view s) { return W::SaltedHashForPostBody(s); })
      .Method("GetFormData", [](W&, std::string_view s) { return FormDataForLua(s); })
      .Function("GetFormData", &FormDataForLua)
      .Method("GetCurLanguge", &W::GetCurLanguge);
}

// Keeps nil apart from an empty table: nil gives nullopt, {} gives an empty map. SendMessage and
// loginReceived both rely on it.
std::optional<WebRequestManager::ParameterTable> TableOrNil(const lua::Table& table) {
  if (!table.valid()) return std::nullopt;
  return table.ToOrderedStringMap();
}

// With two arguments a table (or nil) picks the table form and a string the
// text form; the binding chooses the overload by the Lua argument types.
void BindPipeline(lua::State& state) {
  using W = WebRequestManager;
  // Same type and Lua name as in BindEnvelope, so these members join the ones bound there. The
  // base class is named only in that function, so the two belong together.
  lua::Class<W>(state, "WebRequestManager")
      .Property("lastAction", &W::lastAction)
      .Property("lastParam", &W::lastParam)
      .Method("OnInit", &W::OnInit)
      .Method("Unload", &W::Unload)
      // CallMethod("Func", {args...}): the results as a table, nil without a Lua manager.
      .Method("CallMethod",
              [](W& m, const std::string& func, const std::optional<lua::Table>& args) {
                // Missing arguments, nil and an invalid table all become an empty argument list.
                // Only the sequence part is passed: {5, 6, x = 7} calls the function with 5 and 6.
                return m.CallMethod(func, args && args->valid() ? args->SequencePart() : std::vector<lua::Value>{});
              })
      .Function("AddEvent", [](std::string event, std::string data) { W::AddEvent(std::move(event), std::move(data)); })
      .Method("AddEvent",
              [](W&, std::string event, std::string data) { W::AddEvent(std::move(event), std::move(data)); })
      .Method("SendMessage", [](W& m, const std::string& actionId) { m.SendMessage(actionId); })
      .Method("SendMessage",
              [](W& m, const std::string& actionId, const lua::Table& table) {
                // The optional map selects the C++ overload that takes a table, even when the
                // script passed nil.
                m.SendMessage(actionId, TableOrNil(table));
              })
      .Method("SendMessage",
              [](W& m, std::string actionId, std::string parameterStr) {
                // The string is handed over as it is, with no conversion to a parameter table.
                m.SendMessage(std::move(actionId), std::move(parameterStr));
              })
      .Method("SendMessage",
              [](W& m, const std::string& url, const std::string& actionId, const std::string& buffer) {
                // Chosen by its three arguments. The URL comes first here, while the shorter forms
                // start with the action id.
                m.SendMessage(url, actionId, buffer);
              })
      .Method("ReSendRequest", &W::ReSendRequest)
      .Method("SendRequest", &W::SendRequest)
      .Method("SendConnect", &W::SendConnect)
      .Method("Clear", &W::Clear)
      .Method("redirect", [](W& m, std::string_view url, std::optional<std::string> param) {
        // A script may give nil for the parameter; redirect then receives "" and cannot tell the
        // two apart.
        m.redirect(url, param.value_or(std::string()));
      })
      .Method("loginReceived", [](W& m, const lua::Table& table) { m.loginReceived(TableOrNil(table)); });
}

}  // namespace

// Adds all the classes to the one state it is given and keeps nothing itself, so each new Lua
// state needs its own call. BindEnvelope runs before BindPipeline, so the manager's base class is
// declared before the sending methods are added.
void BindNetIdentity(lua::State& state) {
  BindVHConst(state);
  BindServerUrls(state);
  BindBridgeProject(state);
  BindEnvelope(state);
  BindPipeline(state);
}

}  // namespace shell
