#pragma once
// Display texts in the player's language. The scripts hand over a Lua table
// of key -> text; lookups fill positional ("{0}") or named ("{count}")
// parameters, turn ruby annotations into rich-text markup, and fall back to
// a default table and then to the key itself. The language is the device's,
// chosen once when the single instance is made; what changes at run time is
// the text (a new table, overrides, the translate switch), after which the
// registered labels look their keys up again.
//
// Main thread only. Lookup errors (a placeholder that is not a number or has
// no parameter, a duplicate parameter name) throw std::runtime_error.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/application.h"
#include "engine/object.h"
#include "lua/value.h"
#include "shell/i18n/localization_param.h"

namespace engine {
class Font;
}

namespace shell {

class LocalizationRichText;

class LocalizationSystem {
 public:
  // Preference-store key of the translate switch (integer, default 1; 0 or
  // less shows raw keys).
  static constexpr const char* kTranslateKeyPref = "isTranslateKey";
  static constexpr const char* kParameterCountError =
      "Localization parameters count Exception,please check the key and parameters";

  // The single instance, made on first use.
  static LocalizationSystem& Instance();
  // Drops the instance; the next Instance() makes a new one, reading the
  // device language and the translate switch again.
  static void ResetForTests();

  // The language code for a device language ("fr", "zh-Hans", "en", ...).
  static std::string LanguageCode(engine::DeviceLanguage language);

  // A path setting for native callers.
  std::string fontPath = "Font/Font";

  const std::string& CurrentLanguage() const { return currentLanguage_; }
  bool isTranslateKey() const { return isTranslateKey_; }

  // Holds the table, releasing the one held before.
  void InitContentTable(lua::Table table);
  void InitDefaultContentTable(lua::Table table);

  // The text of `key` with positional parameters filled in and ruby markup
  // converted; the key itself when no table has it.
  std::string GetLocalizeValue(std::string_view key, const LocalizeParameters& parameters = {});
  // The text of `key` with every "{name}" filled in; an "extraString"
  // entry is also appended as it is.
  std::string GetLocalizeWithMultiValue(std::string_view key, const LocalizeParamDict& params);
  // The same with the names and values of a Lua table (and extraString
  // unless empty); releases the table. No table: the key.
  std::string GetLocalizeWithMultiValueWithTable(std::string_view key, lua::Table table,
                                                 std::string_view extraString = {});

  // A run-time text for `key` in `language`; wins over both tables.
  void AddChangedTempData(std::string_view language, std::string_view key, std::string_view value);

  // Registers a label for OnSwitchLanguage (no duplicate check).
  void AddLocalizationText(LocalizationRichText* label);
  // Asks every registered label that still exists to refresh, in
  // registration order. A label that throws does not stop the others; the
  // first error is thrown again afterwards.
  void OnSwitchLanguage();
  // Re-reads the translate switch, then OnSwitchLanguage().
  void UpdateTranslateKeyState();

  // The font fontName + "@" + resource name from the built-in resources,
  // cached by that name; a font that is missing stays missing until ClearAll.
  std::shared_ptr<engine::Font> GetFont(std::string_view fontName);
  // "en" for the English-like codes, else the language code.
  std::string GetResourceName() const;
  // "Font/FontBank/" + resource name + ".asset".
  std::string FontAssetname() const;

  // Forgets the labels, the font cache and the overrides; the tables, the
  // language and the translate switch stay.
  void ClearAll();

 private:
  LocalizationSystem();
  ~LocalizationSystem();
  LocalizationSystem(const LocalizationSystem&) = delete;
  LocalizationSystem& operator=(const LocalizationSystem&) = delete;

  void ReadTranslateKey();
  // Positional substitution; `key` names the entry in errors.
  std::string ReplaceString(std::string_view key, std::string text, const LocalizeParameters& parameters);
  // A parameter's text, itself looked up as a key.
  std::string GetParameterString(const LocalizeValue& value);

  static LocalizationSystem* instance_;

  const std::string fontBankPath_ = "Font/FontBank/";
  std::string currentLanguage_;
  bool isTranslateKey_ = true;
  lua::Table contentTable_;
  lua::Table defaultContentTable_;
  std::vector<engine::Ref<LocalizationRichText>> labels_;
  size_t pruneLabelsAt_ = 64;
  std::map<std::string, std::shared_ptr<engine::Font>, std::less<>> fonts_;
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> overrides_;
};

}  // namespace shell
