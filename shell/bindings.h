#pragma once
// The shell's script face, one binder per area, each defined next to the
// classes it binds (*_lua.cpp). BindShell runs them all in order.
namespace lua {
class State;
}

namespace shell {

void BindShell(lua::State& state);

void BindBoot(lua::State& state);          // Util, AppConst, LuaConst, GameManager, Managers
void BindNetIdentity(lua::State& state);   // VHConst, VHServerUrls, BridgeProject, AES256Tool
void BindWebRequestManager(lua::State& state);  // WebRequestManager: envelope, pipeline, asset operations
void BindDevelopPanel(lua::State& state);  // the developer panel
void BindLocalization(lua::State& state);  // LocalizationSystem
void BindLocalizedText(lua::State& state);  // LocalizationText, LocalizationRichText, LocalizationTextLink
void BindServices(lua::State& state);      // GooglePlayManager, ThinkingAnalyticsManager
void BindPubsub(lua::State& state);        // PubnubChatConnection, PubnubUtil
void BindWebSocket(lua::State& state);     // WebSocketManager
void BindEffects(lua::State& state);       // VHGradient, VHGreyImageAndText, MeshBuilder
void BindScriptBound(lua::State& state);   // LuaBehaviour, LuaFields, LuaClassName, ButtonLongPressListener, AnimationEventManager
void BindContent(lua::State& state);       // Sprite, AutoLoadImage
void BindPanelManager(lua::State& state);  // PanelManager
void BindEmojiText(lua::State& state);     // EmojiText
void BindCircularScrollView(lua::State& state);  // CircularScrollView

}  // namespace shell
