// Script face of the localized text components. Their descriptions give
// the fields and plain methods; the forms that take further arguments or
// Lua tables are added here.
#include <optional>
#include <string>
#include <string_view>

#include "engine/templates/component_registry.h"
#include "lua/class.h"
#include "lua/engine_view/described_lua.h"
#include "shell/bindings.h"
#include "shell/i18n/localization_components.h"
#include "shell/i18n/localization_rich_text.h"
#include "shell/i18n/localization_text.h"
#include "shell/i18n/localization_text_link.h"

namespace shell {
namespace {

using OptText = std::optional<std::string>;
using OptTable = std::optional<lua::Table>;

std::optional<std::string_view> View(const OptText& key) {
  return key ? std::optional<std::string_view>(*key) : std::nullopt;
}

// SetTextKey(key, ...), SetTextKeyWithMultiValue(key, table[, extraString]),
// SetTextKeyByLuaTable(key, table); a nil key does nothing.
template <class C>
void BindKeyMethods(lua::State& state, const char* name) {
  lua::BindDescribed(state, name);
  lua::Class<C>(state, name)
      .Method("SetTextKey",
              [](C& c, OptText key, lua::RestArgs parameters) {
                c.SetTextKey(View(key), ToLocalizeParameters(parameters.values));
              })
      .Method("SetTextKeyWithMultiValue",
              [](C& c, OptText key, OptTable table, OptText extraString) {
                c.SetTextKeyWithMultiValue(View(key), table ? std::move(*table) : lua::Table(),
                                           extraString ? *extraString : std::string());
              })
      .Method("SetTextKeyByLuaTable", [](C& c, OptText key, OptTable table) {
        c.SetTextKeyByLuaTable(View(key), table ? std::move(*table) : lua::Table());
      });
}

}  // namespace

void BindLocalizedText(lua::State& state) {
  // A state may be bound before the shell's start-up registered the types.
  if (!engine::ComponentRegistry::Find(LocalizationRichText::kTypeName)) RegisterLocalizedTextComponents();
  BindKeyMethods<LocalizationRichText>(state, LocalizationRichText::kTypeName);
  BindKeyMethods<LocalizationText>(state, LocalizationText::kTypeName);
  lua::BindDescribed(state, LocalizationTextLink::kTypeName);
}

}  // namespace shell
