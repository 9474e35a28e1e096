#include "shell/i18n/localization_system.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/replace_all.h"
#include "shell/i18n/localization_markup.h"
#include "shell/i18n/localization_rich_text.h"

namespace shell {
namespace {

// The text form of table[key]; nullopt when the table has no such entry
// (or is not held). Reads the stack directly: this runs for every lookup.
std::optional<std::string> EntryText(const lua::Table& table, std::string_view key) {
  lua_State* L = table.thread();
  if (!L) return std::nullopt;
  // Puts the stack back to its old height on each way out, so the returns below need no pops of
  // their own.
  struct Restore {
    lua_State* L;
    int top;
    ~Restore() { lua_settop(L, top); }
  } restore{L, lua_gettop(L)};
  table.Push(L);
  lua_pushlstring(L, key.data(), key.size());
  // A raw read: a metatable's __index is not consulted, so only entries stored in the table itself
  // count.
  lua_rawget(L, -2);
  switch (lua_type(L, -1)) {
    case LUA_TNIL: return std::nullopt;
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      // The copy is made before Restore takes the string off the stack, after which Lua may free
      // it.
      return std::string(s, len);
    }
    default: return lua::Value::FromStack(L, -1).ToString();
  }
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The placeholder's number: decimal digits with white space around them.
// Too many digits read as a number no parameter list can reach.
std::optional<int> PlaceholderNumber(std::string_view placeholder) {
  // Drops the braces, so the match must be at least two characters long. "{ 12 }" leaves " 12 ",
  // which is trimmed to "12".
  std::string_view s = placeholder.substr(1, placeholder.size() - 2);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Leftover characters are tested before the range: "12a" is not a number, while "99999999999" is
  // all digits and goes on to the overflow case. "-1" parses and is turned down by ReplaceString.
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<int>::max();
  if (ec != std::errc{}) return std::nullopt;
  return n;
}

}  // namespace

LocalizationSystem* LocalizationSystem::instance_ = nullptr;

LocalizationSystem& LocalizationSystem::Instance() {
  // Never destroyed: labels and scripts may ask for it until the very end.
  if (!instance_) instance_ = new LocalizationSystem();
  return *instance_;
}

// References obtained from Instance() before this call dangle afterwards, and registered labels
// are not carried over to the next instance.
void LocalizationSystem::ResetForTests() { delete std::exchange(instance_, nullptr); }

std::string LocalizationSystem::LanguageCode(engine::DeviceLanguage language) {
  using engine::DeviceLanguage;
  switch (language) {
    case DeviceLanguage::Chinese: return "zh-Hant";
    case DeviceLanguage::ChineseSimplified: return "zh-Hans";
    case DeviceLanguage::French: return "fr";
    case DeviceLanguage::German: return "de";
    case DeviceLanguage::Italian: return "it";
    case DeviceLanguage::Japanese: return "ja";
    case DeviceLanguage::Korean: return "ko";
    case DeviceLanguage::Portuguese: return "pt";
    case DeviceLanguage::Russian: return "ru";
    case DeviceLanguage::Spanish: return "es";
    default: return "en";  // ChineseTraditional included
  }
}

LocalizationSystem::LocalizationSystem() {
  const engine::DeviceLanguage language = engine::Application::systemLanguage();
  engine::Log::Info(std::string("Current Language:") + engine::DeviceLanguageName(language));
  currentLanguage_ = LanguageCode(language);
  engine::Log::Info("Current Language Selected:" + currentLanguage_);
  ReadTranslateKey();
}

LocalizationSystem::~LocalizationSystem() = default;

void LocalizationSystem::ReadTranslateKey() { isTranslateKey_ = engine::Preferences::GetInt(kTranslateKeyPref, 1) > 0; }

void LocalizationSystem::InitContentTable(lua::Table table) {
  contentTable_.Dispose();
  contentTable_ = std::move(table);
}

void LocalizationSystem::InitDefaultContentTable(lua::Table table) {
  defaultContentTable_.Dispose();
  defaultContentTable_ = std::move(table);
}

std::string LocalizationSystem::GetLocalizeValue(std::string_view key, const LocalizeParameters& parameters) {
  // With the switch off, parameters are ignored too, so no placeholder error can arise here.
  if (!isTranslateKey_) return std::string(key);

  std::optional<std::string> candidate;
  bool overridden = false;
  if (!overrides_.empty())
    if (auto language = overrides_.find(currentLanguage_); language != overrides_.end())
      if (auto entry = language->second.find(key); entry != language->second.end()) {
        // An override that is present but empty still skips the content table; only the default
        // table can then supply a text.
        candidate = entry->second;
        overridden = true;
      }
  if (!overridden) candidate = EntryText(contentTable_, key);

  // An empty candidate is replaced by whatever the default table gives, and if that has no entry
  // the key is shown. Without a default table the empty text stays, and is returned as it is when
  // there are no parameters.
  if ((!candidate || candidate->empty()) && defaultContentTable_.valid())
    candidate = EntryText(defaultContentTable_, key);
  if (!candidate) return std::string(key);

  std::string value = std::move(*candidate);
  if (!parameters.empty()) {
    // Skipped without parameters, which leaves "{0}" or "{count}" in the text.
    // GetLocalizeWithMultiValue relies on this to find its named placeholders.
    value = ReplaceString(key, std::move(value), parameters);
    if (value.empty()) return std::string(key);
  }
  // Done after the substitution, so ruby markup that came in with a positional parameter is
  // converted as well.
  if (value.find("</ruby>") == std::string::npos) return value;
  return ReplaceRubyString(value);
}

std::string LocalizationSystem::ReplaceString(std::string_view key, std::string text,
                                              const LocalizeParameters& parameters) {
  // An empty entry stays empty (the caller then shows the key) rather than
  // turning into the bare parameters.
  if (text.empty()) return text;
  // Locals, not members: a parameter's text may itself be a lookup with
  // parameters, which comes back here.
  std::vector<std::string_view> placeholders;
  ForEachPlaceholder(text, [&](std::string_view match) { placeholders.push_back(match); });
  const size_t matches = placeholders.size();
  if (matches > parameters.size()) {
    engine::Log::Error(kParameterCountError);
    return text;
  }
  // Each parameter's text once, as the placeholders ask for it.
  std::vector<std::optional<std::string>> texts(parameters.size());
  auto textOf = [&](size_t n) -> const std::string& {
    if (!texts[n]) texts[n] = GetParameterString(parameters[n]);
    return *texts[n];
  };
  auto numberOf = [&](std::string_view match) {
    const std::optional<int> n = PlaceholderNumber(match);
    // A placeholder may hold any white space, a line feed too: both texts
    // are escaped like log values so that the error stays one line.
    if (!n)
      throw std::runtime_error("localization: placeholder '" + engine::Log::Value(match) + "' in the text of '" +
                               engine::Log::Value(key) + "' is not a number");
    if (*n < 0 || static_cast<size_t>(*n) >= parameters.size())
      throw std::runtime_error("localization: placeholder '" + engine::Log::Value(match) + "' in the text of '" +
                               engine::Log::Value(key) + "' has no parameter (" + std::to_string(parameters.size()) +
                               " given)");
    return static_cast<size_t>(*n);
  };
  // Each match replaces its text everywhere in the text as it is by then.
  // Where every brace of the text is a placeholder's and no parameter text
  // holds one, no replacement can make or hide another's text: one pass
  // into one output gives the same.
  size_t braces = 0;
  for (char c : text) braces += (c == '{') + (c == '}');
  bool onePass = braces == 2 * matches;
  std::string out;
  if (onePass) {
    size_t length = text.size();
    for (std::string_view match : placeholders) {
      const std::string& replacement = textOf(numberOf(match));
      if (replacement.find_first_of("{}") != std::string::npos) onePass = false;
      length += replacement.size();
    }
    if (onePass) {
      out.reserve(length);
      size_t done = 0;
      for (std::string_view match : placeholders) {
        const size_t start = static_cast<size_t>(match.data() - text.data());
        out.append(text, done, start - done);
        out += textOf(numberOf(match));
        done = start + match.size();
      }
      out.append(text, done);
    }
  }
  if (!onePass) {
    std::string current = text;
    for (std::string_view match : placeholders) {
      const std::string& replacement = textOf(numberOf(match));
      if (current.find(match) != std::string::npos) current = engine::ReplaceAll(current, match, replacement);
    }
    out = std::move(current);
  }
  for (size_t i = matches; i < parameters.size(); ++i) out += textOf(i);
  return out;
}

// A non-empty content entry wins, then the default table's entry, even an empty one, then the
// parameter's own text. Overrides and the translate switch are not consulted for the parameter's
// text.
std::string LocalizationSystem::GetParameterString(const LocalizeValue& value) {
  std::string s = value.ToString();
  std::optional<std::string> entry = EntryText(contentTable_, s);
  if (entry && !entry->empty()) return std::move(*entry);
  if (defaultContentTable_.valid()) {
    std::optional<std::string> fallback = EntryText(defaultContentTable_, s);
    return fallback ? std::move(*fallback) : s;
  }
  return entry ? std::string() : s;
}

std::string LocalizationSystem::GetLocalizeWithMultiValue(std::string_view key, const LocalizeParamDict& params) {
  std::string text = GetLocalizeValue(key);
  for (const auto& [name, value] : params) {
    const std::string placeholder = "{" + name + "}";
    const std::string replacement = GetParameterString(value);
    if (text.find(placeholder) != std::string::npos) text = engine::ReplaceAll(text, placeholder, replacement);
  }
  if (isTranslateKey_)
    if (const LocalizeValue* extra = params.Find("extraString")) text += extra->ToString();
  return text;
}

std::string LocalizationSystem::GetLocalizeWithMultiValueWithTable(std::string_view key, lua::Table table,
                                                                   std::string_view extraString) {
  if (!table.valid()) return std::string(key);
  LocalizeParamDict params = LocalizeParamDict::FromLuaTable(table, extraString, key);
  table.Dispose();
  return GetLocalizeWithMultiValue(key, params);
}

void LocalizationSystem::AddChangedTempData(std::string_view language, std::string_view key, std::string_view value) {
  auto it = overrides_.find(language);
  if (it == overrides_.end()) it = overrides_.emplace(std::string(language), decltype(it->second){}).first;
  it->second.insert_or_assign(std::string(key), std::string(value));
}

void LocalizationSystem::AddLocalizationText(LocalizationRichText* label) {
  if (!label) return;
  // Panels come and go; their destroyed labels are dropped now and then so
  // the list does not grow for the whole run.
  if (labels_.size() >= pruneLabelsAt_) {
    std::erase_if(labels_, [](const engine::Ref<LocalizationRichText>& r) { return !r; });
    // Doubling keeps the sweeps rare: if 50 of 64 labels survive, the next sweep comes at 100; if
    // 10 survive, it comes at 64 again.
    pruneLabelsAt_ = std::max<size_t>(64, 2 * labels_.size());
  }
  labels_.emplace_back(label);
}

void LocalizationSystem::OnSwitchLanguage() {
  std::erase_if(labels_, [](const engine::Ref<LocalizationRichText>& r) { return !r; });
  // A label may register others or clear the list while it refreshes.
  const std::vector<engine::Ref<LocalizationRichText>> labels = labels_;
  std::exception_ptr first;
  for (const auto& ref : labels) {
    // Checked again here because an earlier label's refresh may have destroyed this one.
    auto label = ref.Lock();
    if (!label) continue;
    try {
      label->OnSwitchLanguage();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void LocalizationSystem::UpdateTranslateKeyState() {
  // Must come before the refresh, since each lookup reads the switch.
  ReadTranslateKey();
  OnSwitchLanguage();
}

std::shared_ptr<engine::Font> LocalizationSystem::GetFont(std::string_view fontName) {
  std::string name = std::string(fontName) + "@" + GetResourceName();
  if (auto it = fonts_.find(name); it != fonts_.end()) return it->second;
  auto font = engine::BuiltinResources::Load<engine::Font>(name);
  fonts_.emplace(std::move(name), font);
  return font;
}

std::string LocalizationSystem::GetResourceName() const {
  static constexpr std::string_view kEnglish[] = {"en", "fr_fr", "it_it", "de_de", "es_es", "pt_br"};
  return std::find(std::begin(kEnglish), std::end(kEnglish), currentLanguage_) != std::end(kEnglish) ? "en"
                                                                                                     : currentLanguage_;
}

std::string LocalizationSystem::FontAssetname() const { return fontBankPath_ + GetResourceName() + ".asset"; }

// Labels that still exist are no longer refreshed until they are registered again.
void LocalizationSystem::ClearAll() {
  labels_.clear();
  pruneLabelsAt_ = 64;
  fonts_.clear();
  overrides_.clear();
}

}  // namespace shell
