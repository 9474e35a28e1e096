#pragma once
// Localized text for a plain Text on the same object. Before its first
// frame it shows the text of the key set at design time (a backslash and
// "n" in the key or in the text become a line break). It is not refreshed
// when the language's texts change; scripts set the key again.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "shell/i18n/localized_key.h"

namespace engine {
class Text;
}

namespace shell {

class LocalizationText : public engine::Behaviour, public LocalizedKey {
  APPCRADLE_OBJECT(LocalizationText, engine::Behaviour)

 public:
  std::string key;       // set at design time
  std::string fontName;  // kept for scripts; not applied

  void Start() override;

 protected:
  void ShowLocalizedText(std::string text) override;
};

// Each backslash followed by "n" replaced by a line break.
std::string WithLineBreaks(std::string_view text);

}  // namespace shell
