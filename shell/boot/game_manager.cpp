#include "shell/boot/game_manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/assets/builtin_resources.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/device/screen.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui_rect.h"
#include "framework/lua_manager.h"
#include "framework/resource_manager.h"
#include "framework/thread_manager.h"
#include "shell/boot/app_const.h"
#include "shell/boot/boot_console.h"
#include "shell/boot/file_list.h"
#include "shell/boot/names.h"
#include "shell/boot/util.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request_manager.h"

namespace shell {

namespace fs = std::filesystem;

namespace {
constexpr const char* kLoadingTemplate = "VHResourcesLoading";
constexpr const char* kLoadingName = "ResourcesLoading";
constexpr const char* kPromptTemplate = "VHUpdateAskPopup";
constexpr const char* kPromptName = "UpdateAskPopup";
constexpr const char* kConfirmPath = "panel1/generic/confirmation_buttons/btn1";
constexpr const char* kSkipPath = "panel1/generic/confirmation_buttons/btn2";
constexpr const char* kVersionKey = "version";
constexpr int kDefaultLayer = 0;

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Scale 1, position 0, filling the parent's rectangle exactly.
void FillParent(engine::SceneObject* object) {
  engine::Transform* t = object->transform();
  t->SetLocalScale(engine::Vector3::one());
  t->SetLocalPosition({0, 0, 0});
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
  if (!prefab || !root) {
    engine::Log::Error(std::string("Cannot show '") + instanceName + "': " +
                       (!prefab ? std::string("no built-in resource '") + templateName + "'"
                                     : std::string("no scene object tagged '") + rootTag + "'"));
    return nullptr;
  }
  engine::SceneObject* screen = engine::Instantiate(prefab.get(), root->transform());
  if (!screen) return nullptr;
  screen->layer = kDefaultLayer;
  screen->name = instanceName;
  FillParent(screen);
  return screen;
}

std::string Md5OrEmpty(const std::string& path, std::string* why) {
  try {
    return Util::md5file(path);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return {};
  }
}
}  // namespace

// What the worker thread reports, shared with its listener so a notice that
// arrives late finds it alive.
struct GameManager::Downloads {
  mutable std::mutex mutex;
  std::vector<std::string> files;
  std::unordered_map<std::string, int> completions;
  std::atomic<uint64_t> activity{0};

  void Record(const framework::NotiData& data) {
    activity.fetch_add(1);
    if (data.evName != NotiConst::UPDATE_DOWNLOAD) return;
    const auto* path = std::any_cast<std::string>(&data.evParam);
    if (!path) return;
    std::lock_guard lock(mutex);
    files.push_back(*path);
    ++completions[*path];
  }
  int Completions(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto it = completions.find(path);
    return it == completions.end() ? 0 : it->second;
  }
};

struct GameManager::CopyOutcome {
  enum class Kind { Copied, Unreadable, WriteFailed } kind = Kind::Copied;
  std::string why;
};

GameManager::GameManager() : downloads_(std::make_shared<Downloads>()) {}
GameManager::~GameManager() = default;

void GameManager::Awake() {
  engine::Object::KeepAcrossScenes(sceneObject());
  CheckExtractResource();
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::SystemSetting);
  engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
}

// ---- content ------------------------------------------------------------

bool GameManager::CheckVersion() const {
  return engine::Preferences::GetString(kVersionKey) != engine::Application::version();
}

void GameManager::CheckExtractResource() {
  CreateLoadingPanelFromResource();
  const bool versionChanged = CheckVersion();
  const std::string dataPath = Util::DataPath();
  std::error_code ec;
  const bool extracted = fs::is_directory(dataPath, ec) && fs::is_directory(dataPath + "lua/", ec) &&
                         fs::exists(dataPath + "files.txt", ec);
  if (extracted) StartRoutine(versionChanged ? OnUpdateLocalResource() : UpdateResources());
  else StartRoutine(OnExtractResource());
}

engine::Routine GameManager::OnExtractResource() { return Extract(false); }

engine::Routine GameManager::OnUpdateLocalResource() { return Extract(true); }

engine::Routine GameManager::CopyPackaged(std::string source, std::string target, CopyOutcome* outcome) {
  auto request = engine::WebRequest::Get(source);
  co_await request->SendWebRequest();
  if (request->result() != engine::WebRequest::Result::Success) {
    outcome->kind = CopyOutcome::Kind::Unreadable;
    outcome->why = request->error();
    co_return;
  }
  const std::string bytes = request->downloadHandler ? request->downloadHandler->data() : std::string();
  // The write replaces the old file in one step; a file that already holds
  // these bytes (the list after most upgrades) is left as it is.
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  const bool isFile = fs::is_regular_file(status);
  const bool same = isFile && fs::file_size(target, ec) == bytes.size() && !ec && Util::GetFileText(target) == bytes;
  if (!isFile && fs::exists(status) && !fs::remove(target, ec)) {
    // Something else in the way (an empty folder goes; anything more stays).
    outcome->kind = CopyOutcome::Kind::WriteFailed;
    outcome->why = "cannot replace " + target + ": " + ec.message();
    co_return;
  }
  if (!same && !WriteFileAtomically(target, bytes, &outcome->why)) {
    outcome->kind = CopyOutcome::Kind::WriteFailed;
    co_return;
  }
  outcome->kind = CopyOutcome::Kind::Copied;
  co_await engine::NextFrame{};
  co_await engine::EndOfFrame{};
}

// Full extraction (refresh = false) and the refresh of changed packaged
// files after an application upgrade (refresh = true).
engine::Routine GameManager::Extract(bool refresh) {
  const std::string dataPath = Util::DataPath();
  const std::string content = Util::AppContentPath();
  engine::Log::Warning(refresh ? "开始更新本地文件" : "开始释放本地文件");

  std::string failure;  // set: extraction stopped, the data folder does not count as extracted
  std::error_code ec;
  if (!refresh && fs::exists(dataPath, ec)) {
    fs::remove_all(dataPath, ec);
    if (ec) failure = "cannot empty the data folder " + dataPath + ": " + ec.message();
  }
  if (failure.empty()) {
    fs::create_directories(dataPath, ec);
    if (ec) failure = "cannot create the data folder " + dataPath + ": " + ec.message();
  }

  const std::string infile = content + "files.txt";
  const std::string outfile = dataPath + "files.txt";
  std::vector<std::string> lines;
  std::vector<bool> keep;
  bool listRead = false;
  if (failure.empty()) {
    engine::Log::Info(infile);
    engine::Log::Info(outfile);
    CopyOutcome outcome;
    co_await CopyPackaged(infile, outfile, &outcome);
    if (outcome.kind == CopyOutcome::Kind::Unreadable) {
      fs::remove(outfile, ec);  // the old list no longer says what this version packaged
      engine::Log::Error("Cannot read the packaged file list " + infile + ": " + outcome.why);
    } else if (outcome.kind == CopyOutcome::Kind::WriteFailed)
      failure = outcome.why;
    else
      listRead = true;
  }

  if (listRead) {
    lines = FileList::Lines(Util::GetFileText(outfile));
    keep.assign(lines.size(), true);
    SetCaption("Extracting...");
    const size_t count = lines.size();
    for (size_t k = 1; k <= count && failure.empty(); ++k) {
      SetProgress(static_cast<float>(k) / static_cast<float>(count));
      const std::string& line = lines[k - 1];
      if (line.empty()) continue;
      std::string why;
      auto entry = FileList::ParseLine(line, refresh, &why);
      if (!entry) {
        engine::Log::Error(FileList::LineError(infile, k, why, line));
        keep[k - 1] = false;
        continue;
      }
      if (!FileList::IsSafeName(entry->name)) {
        engine::Log::Error(FileList::LineError(infile, k, "refused: the name leaves the data folder", line));
        keep[k - 1] = false;
        continue;
      }
      const std::string source = content + entry->name;
      const std::string target = dataPath + entry->name;
      if (refresh) {
        // Hashed first and looked for only when that fails: most files are
        // there and current, and a second path look-up per file shows.
        std::string hashError;
        const std::string md5 = Md5OrEmpty(target, &hashError);
        if (!md5.empty() && md5 == entry->md5) continue;
        if (md5.empty() && Exists(target))
          engine::Log::Warning("Cannot check " + target + " (" + hashError + "): replacing it");
      }
      SendUpdateMessage("正在解包文件:>" + entry->name);
      engine::Log::Info("正在解包文件:>" + source);
      fs::create_directories(fs::path(target).parent_path(), ec);
      if (ec) {
        failure = "cannot create the folder of " + target + ": " + ec.message();
        break;
      }
      CopyOutcome outcome;
      co_await CopyPackaged(source, target, &outcome);
      if (outcome.kind == CopyOutcome::Kind::Unreadable) {
        engine::Log::Error("不存在的文件:>" + source);
        keep[k - 1] = false;
      } else if (outcome.kind == CopyOutcome::Kind::WriteFailed) {
        failure = outcome.why;
      }
    }
  }

  if (!failure.empty()) {
    // The next start extracts again: without "files.txt" the folder does not count as extracted.
    fs::remove(outfile, ec);
    engine::Log::Error("Extraction stopped: " + failure);
  } else if (listRead) {
    if (std::find(keep.begin(), keep.end(), false) != keep.end()) {
      // List only what is in place, so the server check sees the difference.
      std::string kept;
      for (size_t i = 0; i < lines.size(); ++i)
        if (keep[i]) kept += lines[i] + "\n";
      std::string why;
      if (!WriteFileAtomically(outfile, kept, &why)) {
        fs::remove(outfile, ec);
        engine::Log::Error("Extraction stopped: " + why);
      }
    }
    engine::Log::Warning(refresh ? "完成更新本地文件" : "完成释放本地文件");
    SendUpdateMessage("解包完成!!!");
  }
  co_await engine::WaitSeconds{0.1f};
  StartRoutine(UpdateResources());
}

engine::Routine GameManager::UpdateResources() {
  const std::string version = engine::Application::version();
  if (CheckVersion()) {
    engine::Preferences::SetString(kVersionKey, version);
    engine::Preferences::Save();
  }
  std::string base;
  try {
    base = VHConst::SERVER_ASSET_URL();
  } catch (const std::exception& e) {
    OnUpdateFailed(e.what());
    co_return;
  }
  if (!VHConst::IsHttpsUrl(base)) {
    OnUpdateFailed("the content address is not https: " + base);
    co_return;
  }
  const std::string url = base + FileList::EscapeUrlPath(version) + "/" + "files.txt?v=" + ContentTimeStampNow();
  engine::Log::Warning("LoadUpdate---->>>" + url);

  auto www = engine::WebRequest::Get(url);
  www->timeout = kListTimeoutSeconds;
  co_await www->SendWebRequest();
  if (www->result() != engine::WebRequest::Result::Success) {
    OnUpdateFailed(www->error().empty() ? "cannot fetch " + url : www->error());
    co_return;
  }
  const std::string dataPath = Util::DataPath();
  std::error_code ec;
  fs::create_directories(dataPath, ec);
  const std::string text = www->downloadHandler ? www->downloadHandler->text() : std::string();
  if (!FileList::IsText(text)) {
    OnUpdateFailed("the server's file list is not text: " + url);
    co_return;
  }
  updateWWW = www;
  std::string why;
  if (!WriteFileAtomically(dataPath + "files2.txt", text, &why)) {
    OnUpdateFailed(why);
    co_return;
  }
  engine::Log::Warning("LoadUpdate---->>>after down");

  std::string localError;
  const std::string local = Md5OrEmpty(dataPath + "files.txt", &localError);
  const std::string server = Md5OrEmpty(dataPath + "files2.txt", &why);
  if (local.empty()) engine::Log::Warning("Cannot check files.txt (" + localError + "): the update is offered");
  if (local.empty() || local != server) {
    CreateUpdatePop();
    co_return;
  }
  OnResourceInited();
}

engine::Routine GameManager::OnUpdateResource() {
  if (!updateWWW || !updateWWW->downloadHandler) {
    OnUpdateFailed("no server file list to update from");
    co_return;
  }
  std::string base;
  try {
    base = VHConst::SERVER_ASSET_URL() + FileList::EscapeUrlPath(engine::Application::version()) + "/";
  } catch (const std::exception& e) {
    OnUpdateFailed(e.what());
    co_return;
  }
  const std::string stamp = ContentTimeStampNow();
  const std::string dataPath = Util::DataPath();
  const std::string text = updateWWW->downloadHandler->text();
  const std::string listName = "The server's files.txt";

  // Every piece between LFs, a trailing empty one included.
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    const size_t lf = text.find('\n', start);
    pieces.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  const size_t count = pieces.size();
  std::vector<bool> current(count, true);
  SetCaption("Updating...");

  for (size_t i = 0; i < count; ++i) {
    SetProgress(static_cast<float>(i) / static_cast<float>(count));
    const std::string& line = pieces[i];
    if (FileList::Trim(line).empty()) continue;
    std::string why;
    auto entry = FileList::ParseLine(line, true, &why);
    if (!entry) {
      engine::Log::Error(FileList::LineError(listName, i + 1, why, line));
      current[i] = false;
      continue;
    }
    if (!FileList::IsSafeName(entry->name)) {
      engine::Log::Error(FileList::LineError(listName, i + 1, "refused: the name leaves the data folder", line));
      current[i] = false;
      continue;
    }
    const std::string local = dataPath + entry->name;
    std::error_code ec;
    fs::create_directories(fs::path(local).parent_path(), ec);
    if (ec) {
      engine::Log::Error("Cannot create the folder of " + local + ": " + ec.message());
      current[i] = false;
      continue;
    }
    const std::string url = base + FileList::EscapeUrlPath(entry->name) + "?v=" + stamp;
    if (Exists(local)) {
      std::string hashError;
      const std::string md5 = Md5OrEmpty(local, &hashError);
      if (!md5.empty() && md5 == entry->md5) continue;
      if (md5.empty()) engine::Log::Warning("Cannot check " + local + " (" + hashError + "): replacing it");
      fs::remove(local, ec);
      if (ec) {
        engine::Log::Error("Cannot replace " + local + ": " + ec.message());
        current[i] = false;
        continue;
      }
    }
    engine::Log::Info("downloading>>" + url);
    SendUpdateMessage("downloading>>" + url);

    engine::Ref<framework::ThreadManager> threads = GetThreadManager();
    if (!threads) {
      OnUpdateFailed("no worker thread to download " + url);
      co_return;
    }
    const int before = downloads_->Completions(local);
    BeginDownload(url, local);
    uint64_t seen = downloads_->activity.load();
    double lastActivity = engine::Time::realtimeSinceStartup();
    std::string failed;
    for (;;) {
      // Idleness first: a completion recorded after this read still counts below.
      const bool idle = !threads || threads->pending() == 0;
      if (downloads_->Completions(local) > before) break;
      if (idle) {
        failed = "the download of " + url + " failed";
        break;
      }
      const double now = engine::Time::realtimeSinceStartup();
      if (const uint64_t activity = downloads_->activity.load(); activity != seen) {
        seen = activity;
        lastActivity = now;
      } else if (now - lastActivity >= kDownloadStallSeconds) {
        failed = "the download of " + url + " made no progress for " +
                 std::to_string(static_cast<int>(kDownloadStallSeconds)) + " seconds";
        break;
      }
      co_await engine::NextFrame{};
    }
    if (!failed.empty()) {
      // An interrupted run: "files.txt" stays as it was, so the next start asks again.
      OnUpdateFailed(failed);
      co_return;
    }
    std::string hashError;
    const std::string got = Md5OrEmpty(local, &hashError);
    if (got != entry->md5) {
      // Unverified content is not kept: the scripts would run it.
      engine::Log::Error("Downloaded " + entry->name + " does not match its list entry (md5 " +
                         (got.empty() ? hashError : got) + ", expected " + entry->md5 + "): removed");
      fs::remove(local, ec);
      current[i] = false;
    }
  }

  co_await engine::EndOfFrame{};
  std::string list = text;
  size_t left = 0;
  for (bool ok : current) left += ok ? 0 : 1;
  if (left > 0) {
    list.clear();
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
      if (!current[i]) continue;
      if (!first) list += '\n';
      list += pieces[i];
      first = false;
    }
    engine::Log::Warning(std::to_string(left) + " file(s) of the server's list are not in place; " +
                         "the update is offered again at the next start");
  }
  std::string why;
  if (!WriteFileAtomically(dataPath + "files.txt", list, &why)) {
    OnUpdateFailed(why);
    co_return;
  }
  engine::Log::Warning("更新完成！！");
  SendUpdateMessage("更新完成!!");
  OnResourceInited();
}

void GameManager::BeginDownload(const std::string& url, const std::string& file) {
  framework::ThreadEvent ev;
  ev.Key = NotiConst::UPDATE_DOWNLOAD;
  ev.evParams.emplace_back(url);
  ev.evParams.emplace_back(file);
  auto* threads = GetThreadManager();
  if (!threads) {
    engine::Log::Error("No worker thread to download " + url);
    return;
  }
  threads->AddEvent(std::move(ev),
                    [downloads = downloads_](const framework::NotiData& data) { downloads->Record(data); });
}

void GameManager::OnThreadCompleted(const framework::NotiData& data) { downloads_->Record(data); }

bool GameManager::IsDownOK(const std::string& file) const { return downloads_->Completions(file) > 0; }

std::vector<std::string> GameManager::downloadFiles() const {
  std::lock_guard lock(downloads_->mutex);
  return downloads_->files;
}

void GameManager::OnUpdateFailed(const std::string& error) {
  const std::string message = "更新失败!>" + error;
  engine::Log::Warning(message);
  OnResourceInited();
  SendUpdateMessage(message);
}

void GameManager::SetProgress(float value) {
  if (engine::Slider* slider = _slider.Get()) slider->SetValue(value);
}

void GameManager::SetCaption(const std::string& caption) {
  if (engine::Text* text = _text.Get()) text->text = caption;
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
    if (h > 0) {
      const float k = 2.f - static_cast<float>(w) / static_cast<float>(h);
      background->SetLocalScale({k, k, 0});
    }
  }
  _slider = Util::Get<engine::Slider>(panel, "Panel/Slider");
  _text = Util::Get<engine::Text>(panel, "Panel/Text");
  if (!_slider || !_text) engine::Log::Error("The loading panel lacks 'Panel/Slider' or 'Panel/Text'");
  SetProgress(5);
  SetCaption("Loading...");
}

void GameManager::RemoveLoadingPanel() {
  if (engine::SceneObject* root = engine::SceneObject::FindWithTag("ViewContent")) {
    if (engine::Transform* panel = root->transform()->Find(kLoadingName))
      engine::Object::Destroy(panel->sceneObject());
  }
  _slider = nullptr;
  _text = nullptr;
  EndProgress();
}

void GameManager::CreateUpdatePop() {
  engine::Log::Info("--------------------CreateUpdatePop--------------------------------");
  engine::SceneObject* prompt = CreateScreen(kPromptTemplate, kPromptName, "PopContent");
  if (!prompt) return;
  prompt_ = prompt;
  promptAnswered_ = false;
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
  if (BootConsole::Current()) Schedule("AnswerUpdatePrompt", [this] { AnswerUpdatePrompt(); }, 0);
}

void GameManager::AnswerUpdatePrompt() {
  BootConsole* console = BootConsole::Current();
  engine::SceneObject* prompt = prompt_.Get();
  if (!console || !prompt || promptAnswered_) return;
  const std::optional<bool> answer = console->AnswerUpdatePrompt();
  if (!answer || !prompt_ || promptAnswered_) return;
  auto* button = Util::Get<engine::Button>(prompt, *answer ? kConfirmPath : kSkipPath);
  if (!button || !button->Press())
    engine::Log::Error(std::string("Cannot press the update prompt's ") + (*answer ? "confirm" : "skip") +
                       " button");
}

void GameManager::OnPromptButton(bool confirm) {
  // One answer per prompt: a second click before the prompt is gone does nothing.
  if (promptAnswered_) return;
  promptAnswered_ = true;
  if (engine::SceneObject* prompt = prompt_.Get()) engine::Object::Destroy(prompt);
  prompt_ = nullptr;
  if (confirm) StartRoutine(OnUpdateResource());
  else OnResourceInited();
}

void GameManager::LateUpdate() {
  BootConsole* console = BootConsole::Current();
  if (!console) return;
  engine::Slider* slider = _slider.Get();
  engine::Text* text = _text.Get();
  if (!slider && !text) {
    EndProgress();
    return;
  }
  const float value = slider ? slider->normalizedValue() : 0.f;
  const std::string caption = text ? text->text : std::string();
  if (progressShown_ && value == shownValue_ && caption == shownCaption_) return;
  progressShown_ = true;
  shownValue_ = value;
  shownCaption_ = caption;
  console->ShowProgress(value, caption);
}

void GameManager::EndProgress() {
  if (!progressShown_) return;
  progressShown_ = false;
  if (BootConsole* console = BootConsole::Current()) console->EndProgress();
}

void GameManager::OnResourceInited() {
  RemoveLoadingPanel();
  if (auto* res = GetResManager()) {
    res->SetDataFolder(Util::DataPath());
    res->Initialize();
  }
  OnInitialize();
}

void GameManager::OnInitialize() {
  if (auto* lua = GetLuaManager()) {
    std::string searchPath = Util::LuaCodePath();
    searchPath.pop_back();  // the folder, without its trailing "/"
    lua->InitStart({searchPath});
    lua->DoFile("Logic/Game");
    lua->DoFile("Logic/WebRequest");
  }
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->OnInit();
  Util::CallMethod("Game", "OnInitOK");
  initialize = true;
}

void GameManager::OnDestroy() {
  EndProgress();
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->Unload();
  if (auto* lua = facade().GetManager<framework::LuaManager>(ManagerName::Lua)) lua->Close();
  engine::Log::Info("~GameManager was destroyed");
}

}  // namespace shell
