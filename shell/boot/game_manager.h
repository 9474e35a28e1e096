#pragma once
// The last manager created: keeps the managers' scene object across scene
// loads, brings the content of the data folder up to date while the loading
// panel shows progress, asks before a content download, and then starts the
// scripts. Its destroy hook shuts the web manager and the scripts down.
//
// Content flow: CheckExtractResource decides between a full extraction of
// the packaged content (first run, or a data folder without "lua/" or
// "files.txt"), a refresh of the packaged files that changed (the
// application's version differs from the preference "version") and going
// straight to the server check. The server check fetches the server's list
// into "files2.txt"; when it differs from "files.txt" the update prompt
// decides between downloading the changed files and starting on the content
// there is. "files.txt" is only ever replaced whole (written beside and
// renamed), and it only names files that are in place: entries that could
// not be extracted, were refused or whose download did not match their MD5
// are left out.
//
// Failures: an unreachable or refusing content server, a list that is not
// text, a download that fails or shows no progress for
// kDownloadStallSeconds end in OnUpdateFailed (the game starts on the
// content there is; an interrupted download run leaves "files.txt" as it
// was, so the next start asks again). A local file that cannot be hashed
// counts as changed. A list entry whose name would leave the data folder is
// refused with an error and nothing is written for it.
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "framework/manager_base.h"
#include "framework/notices.h"

namespace engine {
class SceneObject;
class Slider;
class Text;
class WebRequest;
}  // namespace engine

namespace shell {

class GameManager : public framework::Manager {
  APPCRADLE_OBJECT(GameManager, framework::Manager)
 public:
  // False until the scripts have been started.
  static inline bool initialize = false;
  // A download with neither progress nor completion for this long (real
  // seconds on the engine clock) counts as failed.
  static constexpr float kDownloadStallSeconds = 60;
  // Time-out of the server list request, seconds.
  static constexpr int kListTimeoutSeconds = 20;

  // The finished request of the server list: its text is the new list.
  std::shared_ptr<engine::WebRequest> updateWWW;
  // The loading panel's progress bar and caption.
  engine::Ref<engine::Slider> _slider;
  engine::Ref<engine::Text> _text;

  GameManager();
  ~GameManager() override;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Content extraction and update.
  void CheckExtractResource();
  // True when the preference "version" differs from the application's version.
  bool CheckVersion() const;
  engine::Routine OnExtractResource();
  engine::Routine OnUpdateLocalResource();
  engine::Routine UpdateResources();
  engine::Routine OnUpdateResource();
  // Queues one download on the worker thread.
  void BeginDownload(const std::string& url, const std::string& file);
  // The worker thread's listener (runs on the worker thread).
  void OnThreadCompleted(const framework::NotiData& data);
  bool IsDownOK(const std::string& file) const;
  // Local paths the worker reported complete, in order; only grows.
  std::vector<std::string> downloadFiles() const;
  // The server list could not be used: the game starts on local content.
  void OnUpdateFailed(const std::string& error);

  // Boot screens and the script start.
  void CreateLoadingPanelFromResource();
  void RemoveLoadingPanel();
  void CreateUpdatePop();
  // Content ready: removes the loading panel, initialises the resource
  // manager and starts the scripts.
  void OnResourceInited();
  // Starts the Lua state and the entry scripts, then tells them start-up is done.
  void OnInitialize();

 private:
  struct Downloads;
  struct CopyOutcome;
  engine::Routine Extract(bool refresh);
  engine::Routine CopyPackaged(std::string source, std::string target, CopyOutcome* outcome);
  void SetProgress(float value);
  void SetCaption(const std::string& caption);
  void SendUpdateMessage(const std::string& text);
  void AnswerUpdatePrompt();
  void OnPromptButton(bool confirm);
  void EndProgress();

  std::shared_ptr<Downloads> downloads_;
  engine::Ref<engine::SceneObject> prompt_;
  bool promptAnswered_ = false;
  bool progressShown_ = false;
  float shownValue_ = 0;
  std::string shownCaption_;
};

}  // namespace shell
