#pragma once
// What the localized text components share: a key with its positional or
// named parameters, and the calls that set them. Each call looks the text
// up through LocalizationSystem and hands it to ShowLocalizedText, which
// the component implements; the last call wins. Lookup errors (bad
// placeholders, duplicate names) throw to the caller.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lua/value.h"
#include "shell/i18n/localization_param.h"

namespace shell {

class LocalizedKey {
 public:
  // Absent key: nothing. Otherwise drops the named parameters and shows
  // the key's text with `parameters`.
  void SetTextKey(std::optional<std::string_view> key, LocalizeParameters parameters = {});
  // Named parameters from the table (and extraString unless empty); the
  // positional ones stay as they were. No table: SetTextKey(key). The
  // table is released afterwards.
  void SetTextKeyWithMultiValue(std::optional<std::string_view> key, lua::Table table,
                                std::string_view extraString = {});
  // The table's sequence part as the positional parameters; the named ones
  // stay as they were. The table is released afterwards.
  void SetTextKeyByLuaTable(std::optional<std::string_view> key, lua::Table table);
  // Shows `value` as it is and forgets the key and parameters.
  void SetTextValue(std::string_view value);
  // With a key, shows its text with the named parameters.
  void UpdateTextKeyWithMultiValue();

  const std::optional<std::string>& localizedKey() const { return key_; }
  const LocalizeParameters& parameters() const { return parameters_; }
  const LocalizeParamDict& paramDict() const { return paramDict_; }

 protected:
  LocalizedKey() = default;
  ~LocalizedKey() = default;
  virtual void ShowLocalizedText(std::string text) = 0;
  void SetLocalizedKey(std::optional<std::string> key) { key_ = std::move(key); }

 private:
  std::optional<std::string> key_;
  LocalizeParameters parameters_;
  LocalizeParamDict paramDict_;
};

}  // namespace shell
