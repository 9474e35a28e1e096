// Script face of the localization service. Scripts hand their text table
// over through the web request manager and show texts through the localized
// labels; of the service itself they only read the language.
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/i18n/localization_system.h"

namespace shell {

void BindLocalization(lua::State& state) {
  lua::StaticClass(state, "LocalizationSystem").StaticProperty("CurrentLanguage", [] {
    return LocalizationSystem::Instance().CurrentLanguage();
  });
}

}  // namespace shell
