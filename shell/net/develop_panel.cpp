#include "shell/net/develop_panel.h"

#include <optional>
#include <vector>

#include "engine/async_operation.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "shell/net/vh_const.h"

namespace shell {

using engine::Preferences;

namespace {

// The URL the option at `index` names, if the option names a server.
std::optional<std::string> ServerUrlOfOption(const engine::Dropdown& dropdown, int index) {
  // Tested before the cast, since a negative index would become a huge one. With an empty list no
  // index passes.
  if (index < 0 || index >= static_cast<int>(dropdown.options.size())) return std::nullopt;
  return VHConst::FindServerUrl(dropdown.options[static_cast<size_t>(index)].text);
}

// "Canvas/DevelopPanel/Enter", as automation finds it.
std::string PathOf(const engine::SceneObject* object) {
  if (!object) return "the panel's button";
  std::string path = object->name;
  for (const engine::Transform* t = object->transform()->parent(); t; t = t->parent())
    path = t->sceneObject()->name + "/" + path;
  return "\"" + path + "\"";
}

}  // namespace

// Gathers the names first so that one log line covers them all, such as "button, timestamp".
void DevelopPanel::ReportMissingControls() const {
  std::string missing;
  auto check = [&](bool present, const char* field) {
    if (!present) missing += std::string(missing.empty() ? "" : ", ") + field;
  };
  check(static_cast<bool>(button), "button");
  check(static_cast<bool>(dropdown), "dropdown");
  check(static_cast<bool>(progress), "progress");
  check(static_cast<bool>(avaliableDvid), "avaliableDvid");
  check(static_cast<bool>(dvidInput), "dvidInput");
  check(static_cast<bool>(timestamp), "timestamp");
  if (!missing.empty())
    engine::Log::Error("DevelopPanel on '" + (sceneObject() ? sceneObject()->name : std::string("?")) +
                       "': no control set for " + missing);
}

void DevelopPanel::Start() {
  ReportMissingControls();
  engine::Dropdown* list = dropdown.Get();
  if (list) {
    std::vector<std::string> names;
    for (const auto& [name, url] : VHConst::SERVER_URLS()) names.push_back(name);
    list->AddOptions(names);
    list->SetValue(Preferences::GetInt(kServerId, 0));
    list->RefreshShownValue();
  }

  // The handlers hold the panel weakly: the controls may outlive it.
  engine::Ref<DevelopPanel> self(this);
  if (button) {
    button->onClick.AddListener([self] {
      if (auto* p = self.Get()) p->OnClickEnter();
    });
  }
  if (list) {
    list->onValueChanged.AddListener([self](int index) {
      if (auto* p = self.Get()) p->OnClickDropdown(index);
    });
  }
  if (avaliableDvid) {
    avaliableDvid->onValueChanged.AddListener([self](bool val) {
      if (auto* p = self.Get()) p->OnClickDVIDBox(val);
    });
  }

  if (avaliableDvid) avaliableDvid->SetIsOn(Preferences::GetInt(kModDvid, 0) == 1);
  if (dvidInput) dvidInput->SetText(Preferences::GetString(kCustomDvid, ""));

  if (list) {
    if (auto url = ServerUrlOfOption(*list, list->value())) VHConst::SetSERVER_URL(*url);
    else engine::Log::Info("server url error");
  }
  if (timestamp) timestamp->SetText(VHConst::TIMESTAMP());
  // Nothing happens until someone presses Enter: say so, for a run without a window.
  engine::Log::Info("DevelopPanel: waiting for a click on " + PathOf(button ? button->sceneObject() : nullptr) +
                    " to load " + kMainScene + " (a --script can do it: Automation.Click(path))");
}

void DevelopPanel::Update() {
  // `async` stays null until Enter, so the image keeps its scene value up to then.
  if (async && progress) progress->SetFillAmount(async->progress());
}

void DevelopPanel::OnClickDropdown(int index) {
  const engine::Dropdown* list = dropdown.Get();
  auto url = list ? ServerUrlOfOption(*list, index) : std::nullopt;
  if (url) VHConst::SetSERVER_URL(*url);
  else engine::Log::Error("select server error");
}

void DevelopPanel::OnClickDVIDBox(bool val) {
  if (!dvidInput) return;
  dvidInput->SetInteractable(val);
  // Stores the state the input reports after the change, not `val` itself.
  Preferences::SetInt(kModDvid, dvidInput->interactable() ? 1 : 0);
}

void DevelopPanel::OnClickEnter() {
  // One load only: a second one would start the main scene twice.
  if (async) return;
  // With the toggle off or the input empty, both the override in use and the stored text are left
  // alone.
  if (avaliableDvid && avaliableDvid->isOn() && dvidInput && !dvidInput->text().empty()) {
    VHConst::CUSTOM_DVID = dvidInput->text();
    Preferences::SetString(kCustomDvid, dvidInput->text());
  }
  if (dropdown) Preferences::SetInt(kServerId, dropdown->value());
  // Setting `async` also closes the guard at the top, so further presses do nothing. The choices
  // are stored before the load begins.
  async = engine::Scenes::LoadSceneAsync(kMainScene);
}

}  // namespace shell
