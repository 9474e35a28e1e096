// A localized text as the tables deliver it, looked up with positional and
// named parameters. The input's NUL bytes split it: the text of "key" first,
// then the parameters; a parameter starting with "@" is a key parameter
// (LocalizationParam) and one holding "=" gives its name to the named
// lookup. A lookup may fail with the documented std::runtime_error, always
// in one line.
#include <stdexcept>
#include <vector>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "lua/state.h"
#include "shell/i18n/localization_system.h"
#include "support/fuzz_support.h"
#include "support/script_host.h"

namespace {
std::vector<std::string_view> Pieces(std::string_view input) {
  std::vector<std::string_view> pieces;
  for (;;) {
    auto [head, rest] = fuzz::SplitAtNul(input);
    pieces.push_back(head);
    if (head.size() == input.size()) return pieces;
    input = rest;
  }
}

template <class Fn>
void Lookup(Fn&& fn) {
  try {
    (void)fn();
  } catch (const std::runtime_error& e) {
    const std::string_view what = e.what();
    if (what.find_first_of("\r\n") != std::string_view::npos)
      fuzz::Fail(std::string("a lookup error spans lines: ") + e.what());
  }
}

shell::LocalizationSystem& System() {
  static shell::LocalizationSystem* system = [] {
    fuzz::Scripts();
    engine::Settings settings = engine::Settings::Parse(
        R"({"app": {"version": "1.0", "package_name": "com.example.fuzz"},
            "device": {"model": "M", "os": "OS", "android_id": "aid", "unique_id": "uid",
                       "system_language": "English"}})",
        "fuzz settings");
    engine::Platform::Configure(settings, {"/pkg", "", ""});
    return &shell::LocalizationSystem::Instance();
  }();
  return *system;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;  // texts are short; longer inputs only slow the search
  shell::LocalizationSystem& l10n = System();
  lua::State& lua = *fuzz::Scripts().lua;
  const auto pieces = Pieces(fuzz::Text(data, size));

  lua::Table table = lua.NewTable();
  table.Set("key", std::string(pieces[0]));
  shell::LocalizeParameters positional;
  shell::LocalizeParamDict named;
  bool duplicate = false;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    table.Set("p" + std::to_string(i), std::string(piece));
    shell::LocalizeValue value = !piece.empty() && piece[0] == '@'
                                     ? shell::LocalizeValue(std::make_shared<shell::LocalizationParam>(
                                           "p" + std::to_string(i), shell::LocalizeParameters{std::string(piece)}))
                                     : shell::LocalizeValue(piece);
    positional.push_back(value);
    const size_t eq = piece.find('=');
    try {
      named.Add(std::string(piece.substr(0, eq == std::string_view::npos ? piece.size() : eq)), value);
    } catch (const std::runtime_error&) {
      duplicate = true;  // refused, as documented
    }
  }
  (void)duplicate;
  l10n.InitContentTable(std::move(table));
  Lookup([&] { return l10n.GetLocalizeValue("key", positional); });
  Lookup([&] { return l10n.GetLocalizeValue("key"); });
  Lookup([&] { return l10n.GetLocalizeWithMultiValue("key", named); });
  l10n.InitContentTable({});
  fuzz::CheckLogLines();
  return 0;
}
