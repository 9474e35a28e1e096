/*
 * Takes the game from the loading panel to running scripts. Awake shows the panel and starts the
 * routine of ContentUpdate, which does the file work while this class supplies the screens and the
 * forwarding calls. The update prompt leads either to the download routine or straight to
 * OnResourceInited, where a failed update ends too. From there the panel goes, the resource
 * manager gets its data folder and OnInitialize starts the scripts. When a BootConsole is present,
 * LateUpdate mirrors the panel to it and the prompt can be answered from it.
 */
#include "shell/boot/game_manager.h"

#include "engine/assets/builtin_resources.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/device/screen.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "framework/lua_manager.h"
#include "framework/resource_manager.h"
#include "shell/boot/app_const.h"
#include "shell/boot/boot_console.h"
#include "shell/boot/content_update.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {

namespace {
constexpr const char* kLoadingTemplate = "VHResourcesLoading";
constexpr const char* kLoadingName = "ResourcesLoading";
constexpr const char* kPromptTemplate = "VHUpdateAskPopup";
constexpr const char* kPromptName = "UpdateAskPopup";
constexpr const char* kConfirmPath = "panel1/generic/confirmation_buttons/btn1";
constexpr const char* kSkipPath = "panel1/generic/confirmation_buttons/btn2";
constexpr int kDefaultLayer = 0;

// Scale 1, position 0, filling the parent's rectangle exactly.
void FillParent(engine::SceneObject* object) {
  engine::Transform* t = object->transform();
  t->SetLocalScale(engine::Vector3::one());
  t->SetLocalPosition({0, 0, 0});
  // An object without a UiRect gets only the scale and position. With one, zero insets and anchors
  // at opposite corners make it follow the parent's size.
  if (engine::UiRect* rt = object->uiRect()) {
    rt->SetInsetAndSizeFromParentEdge(engine::UiRect::Edge::Left, 0, 0);
    rt->SetInsetAndSizeFromParentEdge(engine::UiRect::Edge::Top, 0, 0);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
  }
}

// A built-in screen under the root of the given tag; null (and an error)
// when the build lacks either.
engine::SceneObject* CreateScreen(const char* templateName, const char* instanceName, const char* rootTag) {
  auto prefab = engine::BuiltinResources::Load<engine::SceneObject>(templateName);
  engine::SceneObject* root = engine::SceneObject::FindWithTag(rootTag);
  // Either lack is fatal to the screen; when both are missing, only the template is reported.
  if (!prefab || !root) {
    engine::Log::Error(std::string("Cannot show '") + instanceName + "': " +
                       (!prefab ? std::string("no built-in resource '") + templateName + "'"
                                : std::string("no scene object tagged '") + rootTag + "'"));
    return nullptr;
  }
  engine::SceneObject* screen = engine::Instantiate(prefab.get(), root->transform());
  if (!screen) return nullptr;
  screen->layer = kDefaultLayer;
  // RemoveLoadingPanel finds the loading panel again by this name, so it must be set on the
  // instance.
  screen->name = instanceName;
  FillParent(screen);
  return screen;
}

}  // namespace

GameManager::GameManager() : content_(std::make_unique<ContentUpdate>(*this)) {}
GameManager::~GameManager() = default;

void GameManager::Awake() {
  engine::Object::KeepAcrossScenes(sceneObject());
  CheckExtractResource();
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::SystemSetting);
  engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
}

// ---- content ------------------------------------------------------------

bool GameManager::CheckVersion() const { return content_->CheckVersion(); }

void GameManager::CheckExtractResource() {
  // The panel is made before the routine starts, so progress reported from its first step has a
  // slider and a text to go to.
  CreateLoadingPanelFromResource();
  StartRoutine(content_->Start());
}

engine::Routine GameManager::OnExtractResource() { return content_->Extract(false); }
engine::Routine GameManager::OnUpdateLocalResource() { return content_->Extract(true); }
engine::Routine GameManager::UpdateResources() { return content_->CheckServerList(); }
engine::Routine GameManager::OnUpdateResource() { return content_->DownloadChanged(); }

void GameManager::BeginDownload(const std::string& url, const std::string& file) {
  // The empty MD5 requests a download without a checksum comparison.
  content_->BeginDownload(url, file, "");
}

void GameManager::OnThreadCompleted(const framework::NotiData& data) { content_->OnThreadCompleted(data); }

bool GameManager::IsDownOK(const std::string& file) const { return content_->IsDownOK(file); }

std::vector<std::string> GameManager::downloadFiles() const { return content_->downloadFiles(); }

void GameManager::OnUpdateFailed(const std::string& error) {
  // The message is built as a local before the scripts start, so it does not depend on members of
  // a manager that may be gone by the time it is sent.
  const std::string message = "更新失败!>" + error;
  engine::Log::Warning(message);
  OnResourceInited();
  // The scripts that just started may have destroyed this manager; the notice does not need it.
  framework::Facade::Instance().SendMessageCommand(NotiConst::UPDATE_MESSAGE, message);
}

void GameManager::SetProgress(float value) {
  // Without a slider the value is dropped, so progress that arrives after RemoveLoadingPanel is
  // harmless to report.
  if (engine::Slider* slider = _slider.Get()) slider->SetValue(value);
}

void GameManager::SetCaption(const std::string& caption) {
  if (engine::Text* text = _text.Get()) text->SetText(caption);
}

void GameManager::SendUpdateMessage(const std::string& text) {
  facade().SendMessageCommand(NotiConst::UPDATE_MESSAGE, text);
}

// ---- boot screens -----------------------------------------------------

void GameManager::CreateLoadingPanelFromResource() {
  engine::Log::Info("--------------------Resources加载loading--------------------------------");
  engine::SceneObject* panel = CreateScreen(kLoadingTemplate, kLoadingName, "ViewContent");
  if (!panel) return;
  // Wider screens shrink the background, taller ones grow it.
  if (engine::Transform* background = panel->transform()->Find("Panel/default")) {
    const int w = engine::Screen::width(), h = engine::Screen::height();
    // Guards the division. A square screen gives k = 1, 1200x800 gives 0.5 and 1080x1920 gives
    // 1.4375.
    if (h > 0) {
      const float k = 2.f - static_cast<float>(w) / static_cast<float>(h);
      background->SetLocalScale({k, k, 0});
    }
  }
  _slider = Util::Get<engine::Slider>(panel, "Panel/Slider");
  _text = Util::Get<engine::Text>(panel, "Panel/Text");
  // Not fatal: SetProgress and SetCaption skip whichever control is missing, and the boot goes on.
  if (!_slider || !_text) engine::Log::Error("The loading panel lacks 'Panel/Slider' or 'Panel/Text'");
  SetProgress(5);
  SetCaption("Loading...");
}

void GameManager::RemoveLoadingPanel() {
  if (engine::SceneObject* root = engine::SceneObject::FindWithTag("ViewContent")) {
    if (engine::Transform* panel = root->transform()->Find(kLoadingName)) engine::Object::Destroy(panel->sceneObject());
  }
  // Cleared at once, so that SetProgress, SetCaption and LateUpdate stop using controls of a panel
  // that is being destroyed.
  _slider = nullptr;
  _text = nullptr;
  EndProgress();
}

void GameManager::CreateUpdatePop() {
  engine::Log::Info("--------------------CreateUpdatePop--------------------------------");
  engine::SceneObject* prompt = CreateScreen(kPromptTemplate, kPromptName, "PopContent");
  if (!prompt) return;
  prompt_ = prompt;
  // Reset for each new prompt; left true from an earlier one, it would make OnPromptButton ignore
  // both buttons.
  promptAnswered_ = false;
  // The listeners hold this handle rather than a bare pointer, and look the manager up at each
  // click, so a click after it is gone does nothing.
  engine::Ref<GameManager> self(this);
  auto wire = [&](const char* path, bool confirm) {
    auto* button = Util::Get<engine::Button>(prompt, path);
    if (!button) {
      engine::Log::Error(std::string("The update prompt lacks the button '") + path + "'");
      return;
    }
    button->onClick.AddListener([self, confirm] {
      if (GameManager* gm = self.Get()) gm->OnPromptButton(confirm);
    });
  };
  wire(kConfirmPath, true);
  wire(kSkipPath, false);
  // A console answers on the next frame, once the prompt is up.
  if (BootConsole::Current())
    Schedule(
        "AnswerUpdatePrompt", [this] { AnswerUpdatePrompt(); }, 0);
}

void GameManager::AnswerUpdatePrompt() {
  BootConsole* console = BootConsole::Current();
  engine::SceneObject* prompt = prompt_.Get();
  if (!console || !prompt || promptAnswered_) return;
  const std::optional<bool> answer = console->AnswerUpdatePrompt();
  // Checked again because the prompt may have been answered or destroyed while the console was
  // being asked. No answer leaves the prompt open for its buttons.
  if (!answer || !prompt_ || promptAnswered_) return;
  // Presses the real button instead of calling OnPromptButton, so a console answer takes the same
  // path as a click.
  auto* button = Util::Get<engine::Button>(prompt, *answer ? kConfirmPath : kSkipPath);
  if (!button || !button->Press())
    engine::Log::Error(std::string("Cannot press the update prompt's ") + (*answer ? "confirm" : "skip") + " button");
}

void GameManager::OnPromptButton(bool confirm) {
  // One answer per prompt: a second click before the prompt is gone does nothing.
  if (promptAnswered_) return;
  // Set before anything else happens, so a further press during the steps below is already
  // ignored.
  promptAnswered_ = true;
  if (engine::SceneObject* prompt = prompt_.Get()) engine::Object::Destroy(prompt);
  prompt_ = nullptr;
  // Confirming starts the download routine; skipping starts the game on the content already in the
  // data folder.
  if (confirm) StartRoutine(OnUpdateResource());
  else OnResourceInited();
}

void GameManager::LateUpdate() {
  BootConsole* console = BootConsole::Current();
  if (!console) return;
  engine::Slider* slider = _slider.Get();
  engine::Text* text = _text.Get();
  // Progress ends only when both controls are gone. With one left, the other is shown as 0 or as
  // an empty caption.
  if (!slider && !text) {
    EndProgress();
    return;
  }
  const float value = slider ? slider->normalizedValue() : 0.f;
  const std::string caption = text ? text->text() : std::string();
  // An unchanged frame is not sent again. progressShown_ is part of the test so that the first
  // frame is sent even if it equals the values kept from an earlier display.
  if (progressShown_ && value == shownValue_ && caption == shownCaption_) return;
  progressShown_ = true;
  shownValue_ = value;
  shownCaption_ = caption;
  console->ShowProgress(value, caption);
}

void GameManager::EndProgress() {
  // Several paths end the progress (panel removal, LateUpdate, OnDestroy); the flag lets only the
  // first of them reach the console.
  if (!progressShown_) return;
  progressShown_ = false;
  if (BootConsole* console = BootConsole::Current()) console->EndProgress();
}

void GameManager::OnResourceInited() {
  RemoveLoadingPanel();
  if (auto* res = GetResManager()) {
    // The data folder is set before Initialize, and both come before OnInitialize runs scripts
    // that may load resources.
    res->SetDataFolder(Util::DataPath());
    res->Initialize();
  }
  OnInitialize();
}

void GameManager::OnInitialize() {
  // Edits to a package's scripts do not reach a data folder that already
  // holds this version: say which copy runs.
  engine::Log::Info("Running content " + engine::Preferences::GetString("version", "(not recorded)") + " from " +
                    Util::LuaCodePath() + " (extracted once per version; --reextract copies the package again)");
  if (auto* lua = GetLuaManager()) {
    std::string searchPath = Util::LuaCodePath();
    // Drops the last character whatever it is, so LuaCodePath must return a path that ends in "/".
    searchPath.pop_back();  // the folder, without its trailing "/"
    lua->InitStart({searchPath});
    // Needs the search path given to InitStart just above, since the script names are relative.
    lua->DoFile("Logic/Game");
    lua->DoFile("Logic/WebRequest");
  }
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->OnInit();
  // Called after both script files have run and the web request manager has had its OnInit, so the
  // script's handler can count on them.
  Util::CallMethod("Game", "OnInitOK");
  initialize = true;
}

void GameManager::OnDestroy() {
  // The manager can be destroyed while the panel is still up, so the console's progress is ended
  // here too.
  EndProgress();
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->Unload();
  // Closed last, so the script state is still open while the web request manager unloads.
  if (auto* lua = facade().GetManager<framework::LuaManager>(ManagerName::Lua)) lua->Close();
  engine::Log::Info("~GameManager was destroyed");
}

}  // namespace shell
