// The one description of the developer panel: the controls its template
// wires and the handlers they call.
#include "engine/templates/component_registry.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "shell/net/develop_panel.h"

namespace shell {

void RegisterDevelopPanel() {
  engine::RegisterComponent<DevelopPanel, engine::Behaviour>()
      .Field("button", &DevelopPanel::button)
      .Field("dropdown", &DevelopPanel::dropdown)
      .Field("progress", &DevelopPanel::progress)
      .Field("avaliableDvid", &DevelopPanel::avaliableDvid)
      .Field("dvidInput", &DevelopPanel::dvidInput)
      .Field("timestamp", &DevelopPanel::timestamp)
      .Method("OnClickEnter", &DevelopPanel::OnClickEnter)
      .Method("OnClickDropdown", &DevelopPanel::OnClickDropdown)
      .Method("OnClickDVIDBox", &DevelopPanel::OnClickDVIDBox);
}

}  // namespace shell
