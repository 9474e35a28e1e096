/*
 * Holds the values that fill in a localized text and turns them into strings. Lua values arrive as
 * text or nothing, either in a list or in a dictionary by name. A value can also hold a shared
 * LocalizationParam, a nested text that is looked up when the value is converted.
 */
#include "shell/i18n/localization_param.h"

#include <stdexcept>

#include "engine/log.h"
#include "shell/i18n/localization_system.h"

namespace shell {

// Nil becomes an empty value, not the text "nil", and reads back as "".
LocalizeValue LocalizeValue::FromLua(const lua::Value& value) {
  if (value.isNil()) return {};
  return LocalizeValue(value.ToString());
}

// The pointer is borrowed: it stays valid only while a shared owner, such as this value, holds the
// param.
LocalizationParam* LocalizeValue::param() const {
  auto* p = std::get_if<std::shared_ptr<LocalizationParam>>(&v_);
  return p ? p->get() : nullptr;
}

std::string LocalizeValue::ToString() const {
  // The case numbers follow the order of the variant's alternatives and must change with it.
  switch (v_.index()) {
    case 1: return std::get<std::string>(v_);
    case 2: return std::get<std::shared_ptr<LocalizationParam>>(v_)->text();
    default: return {};
  }
}

LocalizeParameters ToLocalizeParameters(const std::vector<lua::Value>& values) {
  LocalizeParameters out;
  out.reserve(values.size());
  for (const lua::Value& v : values) out.push_back(LocalizeValue::FromLua(v));
  return out;
}

void LocalizeParamDict::Add(std::string name, LocalizeValue value) {
  // Thrown before anything is added, so the dictionary is unchanged.
  if (Find(name)) throw std::runtime_error("localization: duplicate parameter name '" + engine::Log::Value(name) + "'");
  entries_.emplace_back(std::move(name), std::move(value));
}

const LocalizeValue* LocalizeParamDict::Find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.first == name) return &e.second;
  return nullptr;
}

LocalizeParamDict LocalizeParamDict::FromLuaTable(const lua::Table& table, std::string_view extraString,
                                                  std::string_view key) {
  LocalizeParamDict dict;
  // Does the work of Add, but its error also names the text key.
  auto add = [&](std::string name, LocalizeValue value) {
    if (dict.Find(name))
      throw std::runtime_error("localization: duplicate parameter name '" + engine::Log::Value(name) + "' for '" +
                               engine::Log::Value(key) + "'");
    dict.entries_.emplace_back(std::move(name), std::move(value));
  };
  for (auto& [name, value] : table.ToOrderedStringMap()) add(std::move(name), LocalizeValue(std::move(value)));
  // Comes last, so a table that already has an "extraString" entry throws instead of being
  // overridden.
  if (!extraString.empty()) add("extraString", LocalizeValue(extraString));
  return dict;
}

std::string LocalizationParam::text() {
  // Looked up afresh on each call; lastText keeps the latest result.
  lastText = LocalizationSystem::Instance().GetLocalizeValue(key, parameters);
  return lastText;
}

}  // namespace shell
