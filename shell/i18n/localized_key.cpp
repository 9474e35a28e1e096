#include "shell/i18n/localized_key.h"

#include <utility>

#include "shell/i18n/localization_system.h"

namespace shell {

void LocalizedKey::SetTextKey(std::optional<std::string_view> key, LocalizeParameters parameters) {
  if (!key) return;
  if (!paramDict_.empty()) paramDict_.clear();
  key_ = std::string(*key);  // `key` may view the key held now
  parameters_ = std::move(parameters);
  ShowLocalizedText(LocalizationSystem::Instance().GetLocalizeValue(*key_, parameters_));
}

void LocalizedKey::SetTextKeyWithMultiValue(std::optional<std::string_view> key, lua::Table table,
                                            std::string_view extraString) {
  if (!key) return;
  if (!table.valid()) {
    SetTextKey(key);
    return;
  }
  paramDict_.clear();
  paramDict_ = LocalizeParamDict::FromLuaTable(table, extraString, *key);
  key_ = std::string(*key);  // `key` may view the key held now
  UpdateTextKeyWithMultiValue();
  table.Dispose();
}

void LocalizedKey::SetTextKeyByLuaTable(std::optional<std::string_view> key, lua::Table table) {
  if (!key) return;
  parameters_ = table.valid() ? ToLocalizeParameters(table.SequencePart()) : LocalizeParameters{};
  key_ = std::string(*key);  // `key` may view the key held now
  // Released before the lookup, which may throw; the table is read already.
  table.Dispose();
  ShowLocalizedText(LocalizationSystem::Instance().GetLocalizeValue(*key_, parameters_));
}

void LocalizedKey::SetTextValue(std::string_view value) {
  key_.reset();
  parameters_.clear();
  ShowLocalizedText(std::string(value));
}

void LocalizedKey::UpdateTextKeyWithMultiValue() {
  if (!key_) return;
  ShowLocalizedText(LocalizationSystem::Instance().GetLocalizeWithMultiValue(*key_, paramDict_));
}

}  // namespace shell
