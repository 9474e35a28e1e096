#pragma once
// Build settings of the application package: one JSON object per section
// ("app", "servers", "secrets", "device", ...), read by key "section.key".
//
// Overrides ("section.key=value", from --set) are typed like the value they
// replace: a string takes the text as it is, a number must parse as a JSON
// number, a bool must be "true" or "false", a list or object must parse as
// JSON of that kind. A key that does not exist yet takes the value as JSON
// when the whole text parses as a number, bool, null, list or object, and as
// the plain text otherwise; a JSON string in quotes ('"1.0"') forces text.
//
// Getters never coerce between kinds: a setting of the wrong kind is a
// SettingsError naming the key. No error text ever quotes a setting's value,
// so nothing secret reaches a log or a terminal through one.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Settings {
 public:
  using StringPairs = std::vector<std::pair<std::string, std::string>>;

  Settings();  // no sections
  ~Settings();
  Settings(const Settings& other);
  Settings& operator=(const Settings& other);
  Settings(Settings&&) noexcept;
  Settings& operator=(Settings&&) noexcept;

  // Settings are a few kilobytes; a text beyond this is refused before it is
  // parsed (or, from a file, read whole).
  static constexpr size_t kMaxBytes = size_t{1} << 20;

  // `origin` names the text in errors (a file path, "PACKAGE/settings.json").
  // Malformed JSON is an error naming origin, line and column; the top level
  // and every section must be objects. A text larger than kMaxBytes or
  // holding a NUL byte is an error too.
  static Settings Parse(std::string_view text, const std::string& origin);
  // Reads at most kMaxBytes + 1 bytes, so a device or a huge file (e.g.
  // /dev/zero) is refused with one line instead of filling the memory.
  static Settings LoadFile(const std::string& path);

  // Where the settings came from (the origin given to Parse).
  const std::string& origin() const;

  // "section.key=value"; see the typing rule above. Creates a missing
  // section or key.
  void ApplyOverride(std::string_view assignment);
  void ApplyOverrides(const std::vector<std::string>& assignments);

  // "section" or "section.key" (the key is everything after the first dot).
  bool Has(std::string_view key) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // The fallback when the key is missing (or null); an error when it holds
  // another kind of value.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  int64_t GetInt64(std::string_view key, int64_t fallback = 0) const;  // integral numbers only
  double GetDouble(std::string_view key, double fallback = 0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  std::vector<std::string> GetStringList(std::string_view key) const;
  std::vector<int64_t> GetInt64List(std::string_view key) const;
  // [["a", "b"], ...]: a list of two-string lists.
  StringPairs GetStringPairs(std::string_view key) const;

  // "missing required setting KEY" when absent; a required string must not
  // be empty either.
  std::string RequireString(std::string_view key) const;
  int64_t RequireInt64(std::string_view key) const;
  StringPairs RequireStringPairs(std::string_view key) const;

  // The value of a key as compact JSON text ("" when missing); for callers
  // that take any kind. Not masked: never log it for a secret key.
  std::string GetJson(std::string_view key) const;

  // Pretty JSON of every section with secrets masked: the whole "secrets"
  // section and every key that looks secret (IsSecretKey) show "***".
  std::string Describe() const;
  static bool IsSecretKey(std::string_view section, std::string_view key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
