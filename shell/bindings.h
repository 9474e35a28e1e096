#pragma once
// The shell's script face: the classes of its registered component types,
// made from their descriptions (register them before binding), then one
// binder per area for what is no component, each defined next to the
// classes it binds (*_lua.cpp). BindShell runs them all in order.
namespace lua {
class State;
}

namespace shell {

void BindShell(lua::State& state);

void BindBoot(lua::State& state);               // Util, AppConst, LuaConst, GameManager, Managers
void BindNetIdentity(lua::State& state);        // VHConst, VHServerUrls, BridgeProject, AES256Tool
void BindWebRequestManager(lua::State& state);  // WebRequestManager: envelope, pipeline, asset operations
void BindLocalization(lua::State& state);       // LocalizationSystem
void BindServices(lua::State& state);           // GooglePlayManager, ThinkingAnalyticsManager
void BindPubsub(lua::State& state);             // PubnubUtil
void BindWebSocket(lua::State& state);          // WebSocketManager
void BindEffects(lua::State& state);            // MeshBuilder
void BindContent(lua::State& state);            // Sprite
void BindPanelManager(lua::State& state);       // PanelManager
void BindBossAnimation(lua::State& state);      // BossAnimationRenderManager

}  // namespace shell
