// Script face of WebRequestManager: the request envelope, the pipeline and
// the asset operations of the download subsystem.
#include <map>
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "framework/manager_base.h"
#include "lua/class.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {
namespace {

std::vector<std::map<std::string, std::string>> FormDataForLua(std::string_view body) {
  std::vector<std::map<std::string, std::string>> out;
  for (auto& [name, value] : WebRequestManager::GetFormData(body)) out.push_back({{"name", name}, {"value", value}});
  return out;
}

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

std::optional<WebRequestManager::ParameterTable> TableOrNil(const lua::Table& table) {
  if (!table.valid()) return std::nullopt;
  return table.ToOrderedStringMap();
}

// With two arguments a table (or nil) picks the table form and a string the
// text form; the binding chooses the overload by the Lua argument types.
void BindPipeline(lua::State& state) {
  using W = WebRequestManager;
  lua::Class<W>(state, "WebRequestManager")
      .Property("lastAction", &W::lastAction)
      .Property("lastParam", &W::lastParam)
      .Method("OnInit", &W::OnInit)
      .Method("Unload", &W::Unload)
      // CallMethod("Func", {args...}): the results as a table, nil without a Lua manager.
      .Method("CallMethod",
              [](W& m, const std::string& func, const std::optional<lua::Table>& args) {
                return m.CallMethod(func, args && args->valid() ? args->SequencePart() : std::vector<lua::Value>{});
              })
      .Function("AddEvent", [](std::string event, std::string data) { W::AddEvent(std::move(event), std::move(data)); })
      .Method("AddEvent",
              [](W&, std::string event, std::string data) { W::AddEvent(std::move(event), std::move(data)); })
      .Method("SendMessage", [](W& m, const std::string& actionId) { m.SendMessage(actionId); })
      .Method("SendMessage", [](W& m, const std::string& actionId,
                                const lua::Table& table) { m.SendMessage(actionId, TableOrNil(table)); })
      .Method("SendMessage",
              [](W& m, std::string actionId, std::string parameterStr) {
                m.SendMessage(std::move(actionId), std::move(parameterStr));
              })
      .Method("SendMessage", [](W& m, const std::string& url, const std::string& actionId,
                                const std::string& buffer) { m.SendMessage(url, actionId, buffer); })
      .Method("ReSendRequest", &W::ReSendRequest)
      .Method("SendRequest", &W::SendRequest)
      .Method("SendConnect", &W::SendConnect)
      .Method("Clear", &W::Clear)
      .Method("redirect", [](W& m, std::string_view url,
                             std::optional<std::string> param) { m.redirect(url, param.value_or(std::string())); })
      .Method("loginReceived", [](W& m, const lua::Table& table) { m.loginReceived(TableOrNil(table)); });
}

void BindAssetOperations(lua::State& state) {
  using W = WebRequestManager;
  lua::Class<W>(state, "WebRequestManager")
      .Method("HolderLoadSprite", &W::HolderLoadSprite)
      .Method("HolderLoadSpriteFromAB", &W::HolderLoadSpriteFromAB)
      .Method("LoadFile",
              [](W& m, engine::SceneObject* go, const std::string& assetName, lua::Function callBack) {
                // Shared: the waiting list copies its callbacks.
                auto fn = std::make_shared<lua::Function>(std::move(callBack));
                m.LoadFile(go, assetName, [fn](const std::string& text) { fn->Call(text); });
              })
      .Method("GetSprite", &W::GetSprite)
      .Method("PrefsGetString", [](W&, const std::string& key) { return W::PrefsGetString(key); })
      .Method("PrefsSetString",
              [](W&, const std::string& key, const std::string& value) { W::PrefsSetString(key, value); })
      .Method("GameTextTable", [](W&, lua::Table table) { W::GameTextTable(std::move(table)); });
}

}  // namespace

void BindWebRequestManager(lua::State& state) {
  BindEnvelope(state);
  BindPipeline(state);
  BindAssetOperations(state);
}

}  // namespace shell
