#pragma once
// Parameters of a localized text: positional values, named values, and a
// value that is itself a key (LocalizationParam) shown in its looked-up form.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lua/value.h"

namespace shell {

class LocalizationParam;

// One parameter: absent, a text, or a LocalizationParam evaluated when used.
// Numbers and script values are kept in their text form (5 as "5").
class LocalizeValue {
 public:
  LocalizeValue() = default;                                              // absent: shown as the empty text
  LocalizeValue(std::nullptr_t) {}                                        // NOLINT: absent
  LocalizeValue(std::string text) : v_(std::move(text)) {}                // NOLINT
  LocalizeValue(std::string_view text) : v_(std::string(text)) {}         // NOLINT
  LocalizeValue(const char* text) : v_(std::string(text ? text : "")) {}  // NOLINT
  LocalizeValue(bool b) : v_(std::string(b ? "true" : "false")) {}        // NOLINT
  LocalizeValue(const void*) = delete;                                    // other pointers would read as a bool
  template <class N>
  requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) LocalizeValue(N n)
      : v_(lua::Value(n).ToString()) {}                      // NOLINT
  LocalizeValue(std::shared_ptr<LocalizationParam> param) {  // NOLINT
    if (param) v_ = std::move(param);
  }

  // A script value: nil is absent, anything else its text form.
  static LocalizeValue FromLua(const lua::Value& value);

  bool absent() const { return v_.index() == 0; }
  // The LocalizationParam, or null.
  LocalizationParam* param() const;
  // The text form: "" when absent, a LocalizationParam's evaluated text.
  std::string ToString() const;

 private:
  std::variant<std::monostate, std::string, std::shared_ptr<LocalizationParam>> v_;
};

using LocalizeParameters = std::vector<LocalizeValue>;

// Script values as positional parameters (a table's sequence part, the
// extra arguments of a call).
LocalizeParameters ToLocalizeParameters(const std::vector<lua::Value>& values);

// Named parameters in the order they were added.
class LocalizeParamDict {
 public:
  using Entry = std::pair<std::string, LocalizeValue>;

  // A name that is already there is an error (std::runtime_error).
  void Add(std::string name, LocalizeValue value);
  const LocalizeValue* Find(std::string_view name) const;
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  // Every pair of the table in its enumeration order, named by the key's
  // text form (1 gives "1"), then ("extraString", extraString) unless it is
  // empty. Two names equal as text are an error naming them and `key`.
  static LocalizeParamDict FromLuaTable(const lua::Table& table, std::string_view extraString, std::string_view key);

 private:
  std::vector<Entry> entries_;
};

// A parameter that is a key: evaluated through the localization service
// whenever it is shown.
class LocalizationParam {
 public:
  explicit LocalizationParam(std::string key) : key(std::move(key)) {}
  LocalizationParam(std::string key, LocalizeParameters parameters)
      : key(std::move(key)), parameters(std::move(parameters)) {}

  std::string key;
  LocalizeParameters parameters;  // empty: no substitution
  std::string lastText;           // the result of the last text()

  // Looks the key up with the parameters, keeps the result and returns it.
  std::string text();
};

}  // namespace shell
