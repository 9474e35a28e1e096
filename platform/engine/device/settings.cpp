/*
 * Holds settings as one JSON tree of sections and hands out typed values from it. LoadFile
 * collects the bytes and passes them to Parse, which checks the shape once. Overrides then edit
 * that tree in place, so they must come before the reads they are meant to affect. A getter finds
 * its node through SplitKey and Find, then converts it with the helper for its kind, which throws
 * SettingsError on a mismatch. Describe builds a masked copy and leaves the tree alone.
 */
#include "engine/device/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/ascii.h"
#include "engine/log.h"

namespace engine {

using nlohmann::json;

// Invariant: root is an object and each of its members is an object too. Parse checks this and
// ApplyOverride keeps it; Find and Keys search a section without checking again.
struct Settings::Impl {
  json root = json::object();
  std::string origin;
};

namespace {

struct KeyPath {
  std::string section;
  std::string key;  // empty: the section itself
};

// Splits at the first dot only, and the rest is looked up literally: "device.screen.width" gives
// section "device" and key "screen.width", not a path into a nested object. "device" and "device."
// both give an empty key.
KeyPath SplitKey(std::string_view key) {
  const auto dot = key.find('.');
  if (dot == std::string_view::npos) return {std::string(key), {}};
  return {std::string(key.substr(0, dot)), std::string(key.substr(dot + 1))};
}

const char* KindName(const json& v) {
  switch (v.type()) {
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    case json::value_t::null: return "null";
    default: return "something else";
  }
}

// Keys, names and paths in an error are the file's or the command line's
// text: escaped like a log value, so an error stays one line.
std::string Shown(std::string_view text) { return Log::Value(text, 200); }

// Names the kind found, never the value, since the setting may be secret.
[[noreturn]] void WrongKind(std::string_view key, const char* wanted, const json& v) {
  throw SettingsError("setting " + Shown(key) + " must be " + wanted + ", not " + KindName(v));
}

[[noreturn]] void Missing(std::string_view key) { throw SettingsError("missing required setting " + Shown(key)); }

// Line and column (1-based) of the byte nlohmann reports (1-based count of
// bytes read, the failing one included).
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t byte) {
  const size_t pos = std::min(byte > 0 ? byte - 1 : 0, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < pos; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return {line, pos - lineStart + 1};
}

// The parser's reason without its position prefix and without the text it
// last read: that fragment may be part of a secret.
std::string ParseReason(const json::parse_error& e) {
  std::string what = e.what();
  // The position is dropped because Parse prints its own line and column.
  if (auto p = what.find("parse error"); p != std::string::npos) {
    if (auto colon = what.find(": ", p); colon != std::string::npos) what = what.substr(colon + 2);
  }
  if (auto lr = what.find("; last read"); lr != std::string::npos) {
    // Only the part between the two markers is cut, so what the parser expected still reaches the
    // user.
    const auto expected = what.find("; expected", lr);
    what = what.substr(0, lr) + (expected != std::string::npos ? what.substr(expected) : std::string());
  }
  return what;
}

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

json Masked(const json& v) {
  // Null and the empty string stay visible, so the output shows that a secret is not set. Any
  // other kind, lists and objects included, becomes the same "***", which gives away neither type
  // nor length.
  if (v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty())) return v;
  return "***";
}

// Objects nested below a key are masked key by key too.
json MaskedTree(std::string_view section, const json& v) {
  if (!v.is_object()) return v;
  json out = json::object();
  // The section name is passed down unchanged, so the section rule holds at every depth. A secret
  // key that holds an object is replaced whole, not entered.
  for (auto& [key, value] : v.items())
    out[key] = Settings::IsSecretKey(section, key) ? Masked(value) : MaskedTree(section, value);
  return out;
}

}  // namespace

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
Settings::~Settings() = default;
// Copies the whole tree, so an override on one copy does not show in the other.
Settings::Settings(const Settings& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Settings& Settings::operator=(const Settings& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}
// Leaves the source without an Impl. It may then only be destroyed or move-assigned: the getters,
// the overrides and copying all dereference impl_.
Settings::Settings(Settings&& other) noexcept : impl_(std::move(other.impl_)) {}
Settings& Settings::operator=(Settings&& other) noexcept {
  impl_ = std::move(other.impl_);
  return *this;
}

Settings Settings::Parse(std::string_view text, const std::string& origin) {
  // Checked before parsing, so an oversized text costs no tree. Exactly kMaxBytes is still
  // accepted.
  if (text.size() > kMaxBytes)
    throw SettingsError(Shown(origin) + ": larger than " + std::to_string(kMaxBytes) + " bytes");
  if (text.find('\0') != std::string_view::npos)
    throw SettingsError(Shown(origin) + ": not a text file (it holds NUL bytes)");
  Settings s;
  s.impl_->origin = origin;
  try {
    s.impl_->root = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    auto [line, column] = LineColumn(text, e.byte);
    throw SettingsError(Shown(origin) + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                        ": malformed JSON: " + ParseReason(e));
  } catch (const json::out_of_range&) {
    // A number beyond a double (1e999) is refused by the parser with this
    // one; its text is not quoted, it may be part of a secret.
    throw SettingsError(Shown(origin) + ": malformed JSON: a number is out of range");
  }
  // Valid JSON such as 5 or [] gets this far and is refused here.
  if (!s.impl_->root.is_object()) throw SettingsError(Shown(origin) + ": the top level must be an object of sections");
  // A null section is refused as well; an empty one, {}, is fine.
  for (auto& [name, section] : s.impl_->root.items())
    if (!section.is_object())
      throw SettingsError(Shown(origin) + ": section \"" + Shown(name) + "\" must be an object");
  return s;
}

Settings Settings::LoadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SettingsError("cannot read settings file " + Shown(path) + ": " + std::strerror(errno));
  std::string text;
  // Errors in the loop are kept here instead of thrown, so the descriptor is closed first and
  // errno is read before close can change it.
  std::string failure;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; that is no failure, so read again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = "cannot read settings file " + Shown(path) + ": " + std::strerror(errno);
      break;
    }
    // End of file. An empty file leaves the text empty, and Parse reports it as malformed JSON.
    if (n == 0) break;
    const std::string_view piece(buffer, static_cast<size_t>(n));
    // Stops at once on what cannot be settings, whatever follows.
    if (piece.find('\0') != std::string_view::npos) {
      failure = Shown(path) + ": not a text file (it holds NUL bytes)";
      break;
    }
    // Tested before appending, so text never grows past kMaxBytes. With full reads, 16 pieces of
    // 64 KiB fill it exactly, and one more byte is refused.
    if (text.size() + piece.size() > kMaxBytes) {
      failure = Shown(path) + ": larger than " + std::to_string(kMaxBytes) + " bytes";
      break;
    }
    text.append(piece);
  }
  ::close(fd);
  if (!failure.empty()) throw SettingsError(failure);
  return Parse(text, path);
}

const std::string& Settings::origin() const { return impl_->origin; }

void Settings::ApplyOverride(std::string_view assignment) {
  // The first "=" ends the name, so the value may contain more: "app.a=x=y" sets "x=y".
  const auto eq = assignment.find('=');
  if (eq == std::string_view::npos) {
    // Without "=" the value may be anywhere in the text: quote it only when
    // it cannot be a secret.
    const KeyPath guess = SplitKey(assignment);
    if (IsSecretKey(guess.section, guess.key))
      throw SettingsError("bad --set for a secret setting: expected section.key=value");
    throw SettingsError("bad --set \"" + Shown(assignment) + "\": expected section.key=value");
  }
  const std::string_view name = assignment.substr(0, eq);
  const std::string text(assignment.substr(eq + 1));
  const KeyPath path = SplitKey(name);
  // Both parts are needed: "app=1" and ".a=1" are refused. Only the name is quoted, as the value
  // could be secret.
  if (path.section.empty() || path.key.empty())
    throw SettingsError("bad --set \"" + Shown(name) + "=...\": expected section.key=value");

  json& root = impl_->root;
  // contains comes first because operator[] would add a missing section.
  if (root.contains(path.section) && !root[path.section].is_object())
    throw SettingsError("cannot set " + Shown(name) + ": section \"" + Shown(path.section) + "\" is not an object");
  // A missing section is created as null here and made an object below. The kind checks further
  // down cannot fail for it, as it has no keys yet, so a refused override leaves no empty section
  // behind.
  json& section = root[path.section];
  if (section.is_null()) section = json::object();

  // Without exceptions, text that is not JSON comes back as a discarded value, which is a normal
  // case here: it is then taken as plain text.
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  const bool isJson = !parsed.is_discarded();
  // Called before each assignment, so a refused value leaves the old one in place.
  auto must = [&](bool ok, const char* kind) {
    if (!ok)
      throw SettingsError("cannot set " + Shown(name) + ": the setting is " + kind + " and the new value is not");
  };

  json* current = section.contains(path.key) ? &section[path.key] : nullptr;
  if (!current || current->is_null()) {
    // No kind to match yet: 1.5 becomes a number, while 1.5.2 does not parse and stays text.
    section[path.key] = isJson ? parsed : json(text);
    return;
  }
  switch (current->type()) {
    // The text is not interpreted, so 2 stays the text "2", and quotes around a value become part
    // of it.
    case json::value_t::string: *current = text; break;
    case json::value_t::boolean:
      must(isJson && parsed.is_boolean(), "true or false");
      *current = parsed;
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      // Any JSON number will do, whatever the old one was. An integer setting given 1.5 becomes a
      // fraction, and GetInt64 then throws when it is read.
      must(isJson && parsed.is_number(), "a number");
      *current = parsed;
      break;
    case json::value_t::array:
      // The list is replaced whole, not appended to; objects below are likewise not merged.
      must(isJson && parsed.is_array(), "a list");
      *current = parsed;
      break;
    case json::value_t::object:
      must(isJson && parsed.is_object(), "an object");
      *current = parsed;
      break;
    default: *current = isJson ? parsed : json(text); break;
  }
}

void Settings::ApplyOverrides(const std::vector<std::string>& assignments) {
  // In order, so the last assignment to a key wins. If one throws, those before it stay applied.
  for (auto& a : assignments) ApplyOverride(a);
}

namespace {
// Returns null for a missing key and for one holding JSON null, which is why getters treat both
// alike. The pointer leads into the tree, so use it before the tree changes.
const json* Find(const json& root, std::string_view key) {
  const KeyPath path = SplitKey(key);
  auto s = root.find(path.section);
  if (s == root.end()) return nullptr;
  // A bare section name finds the section object itself; a typed getter then reports it as the
  // wrong kind.
  if (path.key.empty()) return &*s;
  auto k = s->find(path.key);
  if (k == s->end() || k->is_null()) return nullptr;
  return &*k;
}

std::string AsString(std::string_view key, const json& v) {
  if (!v.is_string()) WrongKind(key, "a string", v);
  return v.get<std::string>();
}

int64_t AsInt64(std::string_view key, const json& v) {
  // The parser stores integers without a minus sign as unsigned, so this is the usual branch.
  // 9223372036854775808 fits uint64_t but is one above the int64_t maximum, and is refused instead
  // of wrapping to a negative number.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      throw SettingsError("setting " + Shown(key) + " is too large");
    return static_cast<int64_t>(v.get<uint64_t>());
  }
  // A number written as 1.0 is a float to the parser and is refused, even though it is whole.
  if (!v.is_number_integer()) WrongKind(key, "an integer", v);
  return v.get<int64_t>();
}

double AsDouble(std::string_view key, const json& v) {
  // Integers are accepted too: 3 reads as 3.0.
  if (!v.is_number()) WrongKind(key, "a number", v);
  return v.get<double>();
}

bool AsBool(std::string_view key, const json& v) {
  if (!v.is_boolean()) WrongKind(key, "true or false", v);
  return v.get<bool>();
}

std::vector<std::string> AsStringList(std::string_view key, const json& v) {
  if (!v.is_array()) WrongKind(key, "a list of texts", v);
  std::vector<std::string> out;
  for (auto& e : v) {
    if (!e.is_string()) throw SettingsError("setting " + Shown(key) + " must be a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::vector<int64_t> AsInt64List(std::string_view key, const json& v) {
  if (!v.is_array()) WrongKind(key, "a list of integers", v);
  std::vector<int64_t> out;
  for (auto& e : v) {
    if (!e.is_number_integer()) throw SettingsError("setting " + Shown(key) + " must be a list of integers");
    out.push_back(e.get<int64_t>());
  }
  return out;
}

Settings::StringPairs AsStringPairs(std::string_view key, const json& v) {
  if (!v.is_array()) WrongKind(key, "a list of [text, text] pairs", v);
  Settings::StringPairs out;
  for (auto& e : v) {
    // The size test must come before the indexing, which does not check bounds on a const list.
    if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
      throw SettingsError("setting " + Shown(key) + " must be a list of [text, text] pairs");
    out.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
  }
  return out;
}

const json& Required(const json& root, std::string_view key) {
  const json* v = Find(root, key);
  if (!v) Missing(key);
  return *v;
}
}  // namespace

bool Settings::Has(std::string_view key) const { return Find(impl_->root, key) != nullptr; }

// The JSON library keeps object members sorted by name, so the result is in that order, not the
// file's.
std::vector<std::string> Settings::Sections() const {
  std::vector<std::string> out;
  for (auto& [name, _] : impl_->root.items()) out.push_back(name);
  return out;
}

std::vector<std::string> Settings::Keys(std::string_view section) const {
  std::vector<std::string> out;
  auto s = impl_->root.find(std::string(section));
  if (s == impl_->root.end()) return out;
  // Lists keys holding null too, although Has answers false for them.
  for (auto& [name, _] : s->items()) out.push_back(name);
  return out;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
  const json* v = Find(impl_->root, key);
  // The fallback replaces only a missing or null value; an empty string is returned as it is.
  return v ? AsString(key, *v) : std::string(fallback);
}

int64_t Settings::GetInt64(std::string_view key, int64_t fallback) const {
  const json* v = Find(impl_->root, key);
  return v ? AsInt64(key, *v) : fallback;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
  const json* v = Find(impl_->root, key);
  return v ? AsDouble(key, *v) : fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  const json* v = Find(impl_->root, key);
  return v ? AsBool(key, *v) : fallback;
}

std::vector<std::string> Settings::GetStringList(std::string_view key) const {
  const json* v = Find(impl_->root, key);
  return v ? AsStringList(key, *v) : std::vector<std::string>{};
}

std::vector<int64_t> Settings::GetInt64List(std::string_view key) const {
  const json* v = Find(impl_->root, key);
  return v ? AsInt64List(key, *v) : std::vector<int64_t>{};
}

Settings::StringPairs Settings::GetStringPairs(std::string_view key) const {
  const json* v = Find(impl_->root, key);
  return v ? AsStringPairs(key, *v) : StringPairs{};
}

std::string Settings::RequireString(std::string_view key) const {
  std::string s = AsString(key, Required(impl_->root, key));
  if (s.empty()) throw SettingsError("required setting " + Shown(key) + " is empty");
  return s;
}

int64_t Settings::RequireInt64(std::string_view key) const { return AsInt64(key, Required(impl_->root, key)); }
Settings::StringPairs Settings::RequireStringPairs(std::string_view key) const {
  return AsStringPairs(key, Required(impl_->root, key));
}

std::string Settings::GetJson(std::string_view key) const {
  const json* v = Find(impl_->root, key);
  // Text taken from an override is not checked for UTF-8; with "replace", bad bytes become the
  // replacement character where dump would otherwise throw. A string value comes back with its
  // JSON quotes.
  return v ? v->dump(-1, ' ', false, json::error_handler_t::replace) : std::string();
}

bool Settings::IsSecretKey(std::string_view section, std::string_view key) {
  // Comes before the duration rule, so even a delay in this section counts as secret.
  if (section == "secrets") return true;
  const std::string k = Lower(key);
  // "token_delay" is a time, not a token: a key named for a duration holds none.
  const size_t cut = k.find_last_of('_');
  // Must run before the word search, which would match "token" in "token_delay". Only the whole
  // part after the last underscore counts: "delay_token" is still secret.
  if (cut != std::string::npos)
    for (const char* duration : {"delay", "timeout", "seconds", "interval"})
      if (k.compare(cut + 1, std::string::npos, duration) == 0) return false;
  for (const char* word : {"key", "salt", "secret", "password", "passwd", "token", "credential", "private"})
    if (k.find(word) != std::string::npos) return true;
  return false;
}

std::string Settings::Describe() const {
  json out = json::object();
  for (auto& [name, section] : impl_->root.items()) out[name] = MaskedTree(name, section);
  return out.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace engine
