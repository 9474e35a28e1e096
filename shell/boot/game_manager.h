#pragma once
// The last manager created: keeps the managers' scene object across scene
// loads, has the content of the data folder brought up to date
// (ContentUpdate, content_update.h) while the loading panel shows progress,
// asks before a content download, and then starts the scripts. Its destroy
// hook shuts the web manager and the scripts down.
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

class ContentUpdate;

class GameManager : public framework::Manager {
  APPCRADLE_OBJECT(GameManager, framework::Manager)
 public:
  // False until the scripts have been started.
  static inline bool initialize = false;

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

  // Content extraction and update (the routines are ContentUpdate's).
  void CheckExtractResource();
  // True when the preference "version" differs from the application's version.
  bool CheckVersion() const;
  engine::Routine OnExtractResource();
  engine::Routine OnUpdateLocalResource();
  engine::Routine UpdateResources();
  engine::Routine OnUpdateResource();
  // Queues one download on the worker thread (no MD5 check: see
  // ContentUpdate::BeginDownload).
  void BeginDownload(const std::string& url, const std::string& file);
  // The worker thread's listener (runs on the worker thread).
  void OnThreadCompleted(const framework::NotiData& data);
  bool IsDownOK(const std::string& file) const;
  // Local paths the worker reported complete, in order; only grows.
  std::vector<std::string> downloadFiles() const;
  // The update could not be done: the game starts on local content.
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
  friend class ContentUpdate;
  void SetProgress(float value);
  void SetCaption(const std::string& caption);
  void SendUpdateMessage(const std::string& text);
  void AnswerUpdatePrompt();
  void OnPromptButton(bool confirm);
  void EndProgress();

  std::unique_ptr<ContentUpdate> content_;
  engine::Ref<engine::SceneObject> prompt_;
  bool promptAnswered_ = false;
  bool progressShown_ = false;
  float shownValue_ = 0;
  std::string shownCaption_;
};

}  // namespace shell
