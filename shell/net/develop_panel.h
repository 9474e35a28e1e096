#pragma once
// The developer start scene's panel: lists the named API servers, lets a
// tester pick one and type a client identifier override, and then loads
// the main scene.
//
// At Start it fills the drop-down with VHConst::SERVER_URLS() (after any
// options the scene placed), selects the stored "ServerID", wires its own
// handlers to the controls, restores the toggle from "ModDVID" and the
// input from "CustomDVID", applies the selected server and shows the build
// stamp. Enter stores the choice and loads "VesperholdScene"; the progress
// image follows the load.
//
// Headless runs (`appcradle --scene DevelopScene`) have no pointer, so
// nothing presses the panel's controls there: the scene shows the panel and
// waits. Code drives it through the controls themselves, as a tester would:
//
//   panel->dropdown->Choose(4);            // pick "qa"
//   panel->avaliableDvid->Press();         // flip the override toggle
//   panel->dvidInput->Type("tester-01");
//   panel->button->Press();                // enter: the main scene loads
//
// (The scene file's tests load DevelopScene.json and do exactly this.)
// A control reference left empty in the scene is reported once at Start;
// the panel then does what it can without that control.
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class AsyncOperation;
class Button;
class Dropdown;
class Image;
class InputField;
class Text;
class Toggle;
}  // namespace engine

namespace shell {

class DevelopPanel : public engine::Behaviour {
  APPCRADLE_OBJECT(DevelopPanel, engine::Behaviour)

 public:
  static constexpr const char* kMainScene = "VesperholdScene";
  // Preference keys.
  static constexpr const char* kServerId = "ServerID";
  static constexpr const char* kModDvid = "ModDVID";
  static constexpr const char* kCustomDvid = "CustomDVID";

  // Set in the scene.
  engine::Ref<engine::Button> button;         // enter
  engine::Ref<engine::Dropdown> dropdown;     // server names
  engine::Ref<engine::Image> progress;        // filled image: scene-loading progress
  engine::Ref<engine::Toggle> avaliableDvid;  // whether the typed identifier is used
  engine::Ref<engine::InputField> dvidInput;  // the identifier
  engine::Ref<engine::Text> timestamp;        // shows the build stamp

  // The pending load of the main scene; null until enter is pressed.
  std::shared_ptr<engine::AsyncOperation> async;

  void Start() override;
  void Update() override;

  // Handlers, wired to the controls at Start.
  void OnClickEnter();
  void OnClickDropdown(int index);
  void OnClickDVIDBox(bool val);

 private:
  void ReportMissingControls() const;
};

// Registers DevelopPanel with its control references (shell start-up).
void RegisterDevelopPanel();

}  // namespace shell
