#include "engine/device/preferences.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "engine/atomic_file.h"
#include "engine/codec.h"
#include "engine/log.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "appcradle-prefs";
// Deserialize accepts exactly this number, so raising it makes existing files count as unreadable
// and get moved aside.
constexpr int kVersion = 1;

using Value = std::variant<int, float, std::string>;

// The mutex guards every other member. It is not recursive, so a public method that holds it must
// call the Locked helpers and not another public method.
struct Store {
  std::mutex mutex;
  std::map<std::string, Value, std::less<>> values;
  std::string folder;
  // True when the values differ from the file; cleared by a load or a successful save, so a failed
  // save is tried again next time.
  bool dirty = false;
  // The file on disk could not be moved aside: writing would lose it.
  bool keepOffDisk = false;
};

// A function-local static is built on first use, so calls made during another object's static
// initialization find a ready store.
Store& S() {
  static Store store;
  return store;
}

// The caller holds the mutex. An empty result means memory only, and both loading and saving stop
// on it.
std::string FilePathLocked(const Store& s) {
  return s.folder.empty() ? std::string() : (fs::path(s.folder) / Preferences::kFileName).string();
}

// Keys and strings are any bytes; JSON text must be UTF-8, so other bytes are
// stored as hex.
bool IsUtf8(const std::string& s) {
  // The default dump throws type_error on invalid UTF-8, which serves here as the validity test;
  // the text itself is discarded.
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

json EncodeText(const std::string& s) {
  if (IsUtf8(s)) return s;
  // The object form keeps hex apart from ordinary text: a string that happens to read "ff" stays a
  // JSON string, while the single byte 0xFF becomes an object with a "hex" member.
  return json{{"hex", codec::HexEncode(s)}};
}

bool DecodeText(const json& j, std::string* out) {
  if (j.is_string()) {
    *out = j.get<std::string>();
    return true;
  }
  // The checks run in this order because each relies on the one before; an object with extra
  // members is refused too.
  if (!j.is_object() || j.size() != 1 || !j.contains("hex") || !j["hex"].is_string()) return false;
  const std::string& hex = j["hex"].get_ref<const std::string&>();
  // Each byte takes two digits, so an odd length cannot be decoded, and the loop may read i + 1
  // without a further check.
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Only lower-case digits are accepted, so the encoder has to keep writing lower case.
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For "c3", hi is 12 and lo is 3, giving 12 * 16 + 3 = 195, the byte 0xC3.
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// JSON has no number for NaN or the infinities, so they travel as strings. Other floats widen to
// double, which is exact, so the cast back in DecodeFloat returns the same float.
json EncodeFloat(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return static_cast<double>(f);
}

// Writes *out only on success. Any JSON number is accepted, so a hand-written 3 reads as 3.0f.
bool DecodeFloat(const json& j, float* out) {
  if (j.is_number()) {
    *out = static_cast<float>(j.get<double>());
    return true;
  }
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "nan") *out = std::numeric_limits<float>::quiet_NaN();
  else if (s == "inf") *out = std::numeric_limits<float>::infinity();
  else if (s == "-inf") *out = -std::numeric_limits<float>::infinity();
  else return false;
  return true;
}

// Walks the map in key order, so equal contents give equal text. EncodeText has already turned
// invalid UTF-8 into hex, so the final dump does not throw on it.
std::string Serialize(const Store& s) {
  json entries = json::array();
  for (auto& [key, value] : s.values) {
    json e{{"key", EncodeText(key)}};
    if (auto* i = std::get_if<int>(&value)) e["int"] = *i;
    else if (auto* f = std::get_if<float>(&value)) e["float"] = EncodeFloat(*f);
    else e["string"] = EncodeText(std::get<std::string>(value));
    entries.push_back(std::move(e));
  }
  json doc{{"format", kFormat}, {"version", kVersion}, {"entries", std::move(entries)}};
  return doc.dump(1, '\t') + "\n";
}

// Fills `values`; false with the reason when the text is not a store.
bool Deserialize(const std::string& text, std::map<std::string, Value, std::less<>>* values, std::string* why) {
  auto fail = [&](const char* reason) {
    *why = reason;
    return false;
  };
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat) return fail("not a preference file");
  if (!doc.contains("version") || doc["version"] != kVersion) return fail("unknown version");
  if (!doc.contains("entries") || !doc["entries"].is_array()) return fail("no entries");
  for (auto& e : doc["entries"]) {
    std::string key;
    if (!e.is_object() || !e.contains("key") || !DecodeText(e["key"], &key) || e.size() != 2) return fail("bad entry");
    if (e.contains("int")) {
      const json& v = e["int"];
      if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<int>::min() ||
          v.get<int64_t>() > std::numeric_limits<int>::max())
        return fail("bad int entry");
      (*values)[key] = static_cast<int>(v.get<int64_t>());
    } else if (e.contains("float")) {
      float f;
      if (!DecodeFloat(e["float"], &f)) return fail("bad float entry");
      (*values)[key] = f;
    } else if (e.contains("string")) {
      std::string str;
      if (!DecodeText(e["string"], &str)) return fail("bad string entry");
      (*values)[key] = std::move(str);
    } else {
      return fail("bad entry");
    }
  }
  return true;
}

void MoveAside(Store& s, const std::string& file, const std::string& why) {
  std::string aside = file + ".corrupt";
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) aside = file + ".corrupt." + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    s.keepOffDisk = true;
    Log::Error("Preferences: " + file + " is unreadable (" + why + ") and could not be moved aside (" + ec.message() +
               "); preferences stay in memory this run");
    return;
  }
  Log::Error("Preferences: " + file + " is unreadable (" + why + "); kept as " + aside + ", starting empty");
}

// Resets the state first, so every early return leaves an empty, unmodified store for the new
// folder.
void LoadLocked(Store& s) {
  s.values.clear();
  s.dirty = false;
  s.keepOffDisk = false;
  const std::string file = FilePathLocked(s);
  if (file.empty()) return;
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  if (in) ss << in.rdbuf();
  // Only a failed open or read counts here. An empty file passes and is then refused by
  // Deserialize as not JSON.
  if (!in || in.bad()) {
    MoveAside(s, file, std::strerror(errno));
    return;
  }
  // Parsing goes into a separate map, so entries read before a bad one never reach the store.
  std::map<std::string, Value, std::less<>> loaded;
  std::string why;
  if (!Deserialize(ss.str(), &loaded, &why)) {
    MoveAside(s, file, why);
    return;
  }
  s.values = std::move(loaded);
}

bool SaveLocked(Store& s) {
  const std::string file = FilePathLocked(s);
  if (file.empty() || !s.dirty) return true;
  if (s.keepOffDisk) {
    Log::Error("Preferences: not saving over " + file + ", which could not be moved aside");
    return false;
  }
  FileWriteError error;
  if (!WriteFileAtomically(file, Serialize(s), &error)) {
    Log::Error("Preferences: cannot save " + file + ": " + error.reason);
    return false;
  }
  s.dirty = false;
  return true;
}

template <class T>
void Set(std::string_view key, T value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(key);
  if (it == s.values.end())
    s.values.emplace(std::piecewise_construct, std::forward_as_tuple(key),
                     std::forward_as_tuple(std::in_place_type<T>, std::move(value)));
  else it->second.template emplace<T>(std::move(value));
  s.dirty = true;
}

template <class T>
T Get(std::string_view key, T fallback) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(key);
  if (it == s.values.end()) return fallback;
  // get_if yields null when the key holds another type, which leads to the fallback.
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

}  // namespace

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }
int Preferences::GetInt(std::string_view key, int defaultValue) { return Get(key, defaultValue); }
void Preferences::SetFloat(std::string_view key, float value) { Set(key, value); }
float Preferences::GetFloat(std::string_view key, float defaultValue) { return Get(key, defaultValue); }
void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }
std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
  // The default becomes a std::string first so that Get looks for the alternative that is actually
  // stored.
  return Get(key, std::string(defaultValue));
}

// True whatever the type, so a getter may still return its default for a key that exists.
bool Preferences::HasKey(std::string_view key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.values.find(key) != s.values.end();
}

void Preferences::DeleteKey(std::string_view key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Removing an absent key leaves the store clean and causes no write.
  if (auto it = s.values.find(key); it != s.values.end()) {
    s.values.erase(it);
    s.dirty = true;
  }
}

void Preferences::DeleteAll() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.values.clear();
  s.dirty = true;
}

bool Preferences::Save() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return SaveLocked(s);
}

// The old folder is saved before its name is replaced. Values set while memory only are not
// carried over, since the load clears the table even when the new folder has no file.
void Preferences::Configure(const std::string& folder) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  SaveLocked(s);
  s.folder = folder;
  LoadLocked(s);
}

void Preferences::Shutdown() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  SaveLocked(s);
  s.values.clear();
  s.folder.clear();
  s.dirty = false;
  s.keepOffDisk = false;
}

std::string Preferences::filePath() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return FilePathLocked(s);
}

}  // namespace engine
