// The package's settings file and --set overrides: the text before the
// first NUL byte is the file, each line after it an override. Every getter
// is then asked for every key; errors are the documented SettingsError.
#include "engine/device/settings.h"
#include "shell/boot/file_list.h"
#include "support/fuzz_support.h"

namespace {
template <class Fn>
void Quietly(Fn&& fn) {
  try {
    fn();
  } catch (const engine::SettingsError& e) {
    const std::string_view what = e.what();
    if (what.find_first_of("\r\n") != std::string_view::npos)
      fuzz::Fail("a settings error spans lines: " + std::string(what));
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [file, overrides] = fuzz::SplitAtNul(fuzz::Text(data, size));
  Quietly([&, file = file, overrides = overrides] {
    engine::Settings settings = engine::Settings::Parse(file, "fuzz/settings.json");
    for (const std::string& line : shell::FileList::Lines(overrides)) Quietly([&] { settings.ApplyOverride(line); });
    for (const std::string& section : settings.Sections()) {
      for (const std::string& key : settings.Keys(section)) {
        const std::string full = section + "." + key;
        Quietly([&] { (void)settings.GetString(full); });
        Quietly([&] { (void)settings.GetInt64(full); });
        Quietly([&] { (void)settings.GetDouble(full); });
        Quietly([&] { (void)settings.GetBool(full); });
        Quietly([&] { (void)settings.GetStringList(full); });
        Quietly([&] { (void)settings.GetInt64List(full); });
        Quietly([&] { (void)settings.GetStringPairs(full); });
        Quietly([&] { (void)settings.RequireString(full); });
        (void)settings.GetJson(full);
      }
    }
    (void)settings.Describe();
    engine::Settings copy = settings;
    (void)copy.Describe();
  });
  fuzz::CheckLogLines();
  return 0;
}
