/*
 * Registers component types layer by layer, then connects the shell to the facade, the Lua manager
 * and the snapshot code. Install runs that whole sequence, while RegisterShellComponents covers
 * just the script members and the shell's module table. CheckSettings and Uninstall are separate
 * steps that Install does not call.
 */
#include "shell/install.h"

#include "engine/templates/component_module.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/ui_components.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "lua/engine_view/snapshot_lua.h"
#include "lua/engine_view/ui_script_components.h"
#include "shell/anim/animation_components.h"
#include "shell/bindings.h"
#include "shell/boot/boot_console.h"
#include "shell/boot/start_up.h"
#include "shell/common/util.h"
#include "shell/content/auto_load_image.h"
#include "shell/i18n/localization_components.h"
#include "shell/minigames/slot_machine.h"
#include "shell/minigames/high_strike_bridge.h"
#include "shell/minigames/roulette_bridge.h"
#include "shell/net/develop_panel.h"
#include "shell/net/pubnub_chat_connection.h"
#include "shell/net/vh_const.h"
#include "shell/ui/drawing_features.h"
#include "shell/ui/effects/effect_components.h"
#include "shell/ui/lua_behaviour.h"
#include "shell/ui/text/emoji_text.h"
#include "shell/ui/widgets/circular_scroll_view.h"
#include "shell/ui/widgets/gesture_widgets.h"

namespace shell {
namespace {

void RegisterStartUp() { engine::RegisterComponent<Main, engine::Behaviour>(); }

// The shell's areas; each builds on the UI layer's types only.
constexpr engine::ComponentModule kShellModules[] = {
    {"start-up", &RegisterStartUp},
    {"developer panel", &RegisterDevelopPanel},
    {"chat connection", &RegisterPubnubChatConnection},
    {"mesh effects and fitted text", &RegisterEffectComponents},
    {"script-bound components", &RegisterScriptBound},
    {"remote images", &RegisterContent},
    {"localized texts", &RegisterLocalizedTextComponents},
    {"emoji text", &RegisterEmojiText},
    {"recycling list", &RegisterCircularScrollView},
    {"slot machine", &RegisterSlotMachine},
    {"animation control", &RegisterAnimationControl},
    {"paged views, pinch zoom and toolbar", &RegisterGestureWidgets},
    {"wheels and roulettes", &RegisterRouletteBridges},
    {"high striker", &RegisterHighStriker},
};

}  // namespace

// RegisterUiScriptMembers sits outside the once flag, so it runs on each call, twice during
// Install, and has to tolerate repeats. The flag guards the module table alone and, being static,
// stays set for the life of the process, even across Uninstall.
void RegisterShellComponents() {
  lua::RegisterUiScriptMembers();
  static std::once_flag once;
  engine::RegisterModules(once, kShellModules);
}

void Install() {
  // Every layer's component types, in layer order: the scenes and panels
  // are templates, and each Lua state's classes are made from them.
  engine::RegisterEngineComponents();
  engine::RegisterUiComponents();
  lua::RegisterUiScriptMembers();
  RegisterShellComponents();
  DeclareDrawingFeatures();
  AppFacade::Install();
  // The binder must be in place before a Lua state opens, and the types above before the binder
  // runs.
  framework::LuaManager::AddBinder("shell", BindShell);
  lua::SetSnapshotFolder(&Util::DataPath);  // scripts name snapshots inside their data folder
}

void CheckSettings() {
  VHConst::Reset();
  VHConst::Load();
}

// Takes back the facade and the boot console; no call here undoes the type registration, the Lua
// binder or the snapshot folder.
void Uninstall() {
  framework::Facade::Reset();
  BootConsole::Install(nullptr);
}

}  // namespace shell
