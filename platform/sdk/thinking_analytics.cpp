/*
 * Turns analytics calls into JSON lines that are kept in memory, logged and, outside debug-only
 * mode, appended to a file. One process-wide State holds the instances, the recorded lines and the
 * remembered first-time events. Public methods that touch it take its mutex, then call helpers
 * ending in "Locked", which expect the lock to be held and must not take it again because the
 * mutex is not recursive. A tracking call finds its instance by app id, goes through TrackLocked
 * or TrackFirstLocked for timers or the once-only check, and ends in RecordLocked. The state file
 * is read on first need and again when the data folder changes.
 */
#include "sdk/thinking_analytics.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>

#include "engine/atomic_file.h"
#include "engine/device/application.h"
#include "engine/device/device_info.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace sdk {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kLogPrefix = "ThinkingAnalytics: ";
constexpr const char* kEventPrefix = "ThinkingAnalytics event: ";

struct Instance {
  AnalyticsToken token;
  Json superProperties = Json::object();
  unsigned autoTrack = AutoTrack::None;
  std::string accountId;
  // The transparent comparator lets TrackLocked look up a string_view without building a string.
  std::map<std::string, double, std::less<>> timers;  // event -> start, on the engine clock
  double startedAt = 0;
  // Set before "app_end" is recorded, so a second OnQuit adds no second line for the instance.
  bool endRecorded = false;
};

struct State {
  std::mutex mutex;
  std::vector<std::unique_ptr<Instance>> instances;  // the first is the default
  bool logEnabled = false;
  std::vector<std::string> recorded;

  // What the data folder remembers: {"device_id": ..., "first_events":
  // {app id: {check id: [event, ...]}}}.
  bool loaded = false;
  std::string folder;  // the folder it was loaded from ("" : memory only)
  Json persisted = Json::object();
  // The state file could not be read nor moved aside: writing would lose it.
  bool keepOffDisk = false;
};

// Created on first use and not deleted, so code that runs during process exit can still reach it.
State& S() {
  static State* state = new State;
  return *state;
}

void Diagnostic(const State& s, const std::string& text) {
  if (s.logEnabled) engine::Log::Info(kLogPrefix + text);
}

// One compact line without indentation. Bytes that are not valid UTF-8 become the replacement
// character; with the library's default handler they would throw in the middle of recording an
// event.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Zero without a running Player, so a duration whose start and end both lack one comes out as 0.
double Now() {
  engine::Player* player = engine::Player::CurrentOrNull();
  return player ? player->clock().Now() : 0;
}

// The empty case is tested before joining, because joining an empty path with the folder name
// would give a path relative to the working directory.
std::string DataFolder() {
  const std::string data = engine::Application::dataFolder();
  return data.empty() ? std::string() : (fs::path(data) / ThinkingAnalyticsAPI::kFolder).string();
}

// True also when there is nowhere to write: no data folder, or a state file that must not be
// overwritten. A failed write is logged and leaves the state in memory as it was.
bool SaveStateLocked(State& s) {
  if (s.folder.empty() || s.keepOffDisk) return true;
  const std::string file = (fs::path(s.folder) / ThinkingAnalyticsAPI::kStateFile).string();
  engine::FileWriteError error;
  if (!engine::WriteFileAtomically(file, Dump(s.persisted) + '\n', &error)) {
    engine::Log::Error(kLogPrefix + error.Describe(file));
    return false;
  }
  return true;
}

std::string RandomDeviceId() {
  std::random_device rd;
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += digits[rd() % 16];
  return id;
}

// Loads what the current data folder remembers (again when the folder
// changed since).
void EnsureLoadedLocked(State& s) {
  // The folder is compared on each call, so a platform set up with another data folder gets that
  // folder's device id and first-time events instead of the ones in memory.
  const std::string folder = DataFolder();
  if (s.loaded && s.folder == folder) return;
  s.loaded = true;
  s.folder = folder;
  s.persisted = Json::object();
  s.keepOffDisk = false;
  if (!folder.empty()) {
    const fs::path file = fs::path(folder) / ThinkingAnalyticsAPI::kStateFile;
    std::error_code ec;
    if (fs::exists(file, ec)) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // With exceptions off, bad JSON gives a discarded value. That is not an object, so an empty,
      // cut-off or otherwise malformed file takes the same branch as a failed read.
      Json parsed = Json::parse(text.str(), nullptr, false);
      if (!in.bad() && parsed.is_object()) {
        s.persisted = std::move(parsed);
      } else {
        // Kept for a person to look at; the SDK starts over.
        const fs::path aside = file.string() + ".corrupt";
        fs::rename(file, aside, ec);
        if (ec) {
          // From here SaveStateLocked does nothing, which leaves the file on disk untouched while
          // the run goes on with the state in memory.
          s.keepOffDisk = true;
          engine::Log::Error(kLogPrefix + file.string() + " is not a state file and cannot be moved aside (" +
                             ec.message() + "); first-time events are not remembered in this run");
        } else {
          engine::Log::Error(kLogPrefix + file.string() + " is not a state file; moved aside to " + aside.string());
        }
      }
    }
  }
  // A file that parses but lacks a key, or holds it with the wrong type, is repaired here. Other
  // keys stay, and code further on can rely on "first_events" being an object and "device_id" a
  // non-empty string.
  if (!s.persisted.contains("first_events") || !s.persisted["first_events"].is_object())
    s.persisted["first_events"] = Json::object();
  if (!s.persisted.contains("device_id") || !s.persisted["device_id"].is_string() ||
      s.persisted["device_id"].get_ref<const std::string&>().empty()) {
    // Saved at once, so that a random id is found again by the next run instead of being drawn
    // anew.
    std::string id = engine::DeviceInfo::deviceUniqueIdentifier();
    s.persisted["device_id"] = id.empty() ? RandomDeviceId() : id;
    SaveStateLocked(s);
  }
}

// The reference points into the persisted JSON, so it lasts only until the next reload or Reset.
// Copy it before the lock is released.
const std::string& DeviceIdLocked(State& s) {
  EnsureLoadedLocked(s);
  return s.persisted["device_id"].get_ref<const std::string&>();
}

// An empty app id means the first instance started. Null comes back when nothing matches, and the
// callers then do nothing; `call` serves only to name the ignored call in the diagnostic.
Instance* FindLocked(State& s, std::string_view appId, std::string_view call) {
  if (appId.empty()) {
    if (!s.instances.empty()) return s.instances.front().get();
  } else {
    for (auto& i : s.instances)
      if (i->token.appId == appId) return i.get();
  }
  Diagnostic(s,
             std::string(call) + " ignored: " +
                 (appId.empty() ? std::string("no instance started") : "app " + std::string(appId) + " not started"));
  return nullptr;
}

Json ToJson(const AnalyticsValue& v) {
  return std::visit([](const auto& x) { return Json(x); }, v);
}

// A name already present keeps its place and takes the new value: {"a":1} merged with a=2 and b=3
// gives {"a":2,"b":3}. The last of two equal names in `properties` wins.
void Merge(Json& into, const AnalyticsProperties& properties) {
  for (auto& [name, value] : properties) into[name] = ToJson(value);
}

// The offset is the one in force at the event's own time, so it follows daylight saving. It may be
// fractional: 19800 seconds east of UTC gives 5.5.
double ZoneOffsetHours(AnalyticsTimeZone zone, int64_t utcMillis) {
  if (zone == AnalyticsTimeZone::Utc) return 0;
  const std::time_t t = static_cast<std::time_t>(utcMillis / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<double>(local.tm_gmtoff) / 3600.0;
}

void AppendLineLocked(State& s, const std::string& line) {
  if (s.folder.empty()) return;
  std::error_code ec;
  // The result is not looked at here: if the folder cannot be made, the stream below fails to open
  // and the check at the end reports it.
  fs::create_directories(s.folder, ec);
  const fs::path file = fs::path(s.folder) / ThinkingAnalyticsAPI::kEventsFile;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << line << '\n';
  // Flushed before the check, since a write error may show only when the buffer goes out.
  out.flush();
  if (!out)
    engine::Log::Error(kLogPrefix + std::string("cannot write events to ") + file.string() + ": " +
                       std::strerror(errno));
}

struct EventExtras {
  std::optional<std::string> firstCheckId;
  std::optional<double> duration;
};

// Builds the line, then keeps it in memory, logs it and maybe appends it. The order of assignment
// is the order of keys in the line, because the JSON type is the ordered one.
void RecordLocked(State& s, Instance& inst, std::string_view eventName, const AnalyticsProperties& properties,
                  const EventExtras& extras = {}) {
  const int64_t time = engine::Time::UtcMillis();
  Json e = Json::object();
  e["type"] = extras.firstCheckId ? "track_first" : "track";
  e["event"] = std::string(eventName);
  e["time"] = time;
  e["zone_offset"] = ZoneOffsetHours(inst.token.timeZone, time);
  e["app_id"] = inst.token.appId;
  e["receiver"] = inst.token.serverUrl;
  // This call also brings s.folder up to date, which AppendLineLocked depends on further down.
  e["device_id"] = DeviceIdLocked(s);
  if (!inst.accountId.empty()) e["account_id"] = inst.accountId;
  if (extras.firstCheckId) e["first_check_id"] = *extras.firstCheckId;
  // Works on a copy: the event's own properties override super properties of the same name for
  // this line only.
  Json props = inst.superProperties;
  Merge(props, properties);
  // Rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235. It is set last, so it
  // replaces a property the caller named "duration".
  if (extras.duration) props["duration"] = std::round(*extras.duration * 1000) / 1000;
  e["properties"] = std::move(props);

  const std::string line = Dump(e);
  s.recorded.push_back(line);
  engine::Log::Info(kEventPrefix + line);
  if (inst.token.mode != AnalyticsMode::DebugOnly) AppendLineLocked(s, line);
}

void TrackLocked(State& s, Instance& inst, std::string_view eventName, const AnalyticsProperties& properties) {
  EventExtras extras;
  // A timer serves one event: it is removed when used, and a second Track of the same name carries
  // no duration unless TimeEvent was called again.
  if (auto it = inst.timers.find(eventName); it != inst.timers.end()) {
    extras.duration = Now() - it->second;
    inst.timers.erase(it);
  }
  RecordLocked(s, inst, eventName, properties, extras);
}

void TrackFirstLocked(State& s, Instance& inst, std::string_view eventName, const AnalyticsProperties& properties,
                      std::string_view firstCheckId) {
  const std::string checkId = firstCheckId.empty() ? DeviceIdLocked(s) : std::string(firstCheckId);
  // An instance exists only after StartThinkingAnalytics has loaded the state, so "first_events"
  // is an object here.
  Json& apps = s.persisted["first_events"];
  // Indexing creates a missing entry as null, which the type check then turns into an empty
  // object, and below into an empty array. Entries of the wrong type in the file are replaced the
  // same way.
  Json& checks = apps[inst.token.appId];
  if (!checks.is_object()) checks = Json::object();
  Json& events = checks[checkId];
  if (!events.is_array()) events = Json::array();
  for (auto& recorded : events)
    if (recorded.is_string() && recorded.get_ref<const std::string&>() == eventName) {
      Diagnostic(s, "first-time event " + std::string(eventName) + " already recorded for " + checkId);
      return;
    }
  // Remembered and saved before the line is written. If the process dies in between, the event is
  // lost rather than recorded twice.
  events.push_back(std::string(eventName));
  SaveStateLocked(s);
  RecordLocked(s, inst, eventName, properties, {checkId, std::nullopt});
}

const char* ModeName(AnalyticsMode mode) {
  switch (mode) {
    case AnalyticsMode::Debug: return "debug";
    case AnalyticsMode::DebugOnly: return "debug only";
    case AnalyticsMode::Normal: break;
  }
  return "normal";
}

}  // namespace

void ThinkingAnalyticsAPI::Awake() {
  if (sceneObject()) engine::Object::KeepAcrossScenes(sceneObject());
}

void ThinkingAnalyticsAPI::OnQuit() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (auto& inst : s.instances) {
    if (!(inst->autoTrack & AutoTrack::AppEnd) || inst->endRecorded) continue;
    inst->endRecorded = true;
    // Goes straight to RecordLocked with the time since the instance started, so a timer set under
    // the name "app_end" is not consulted.
    RecordLocked(s, *inst, "app_end", {}, {std::nullopt, Now() - inst->startedAt});
  }
}

bool ThinkingAnalyticsAPI::StartThinkingAnalytics(const AnalyticsToken& token) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (token.appId.empty() || token.serverUrl.empty()) {
    engine::Log::Error(kLogPrefix + std::string("cannot start without an app id and a receiver address"));
    return false;
  }
  // A second start with the same app id keeps the first token; a different receiver, mode or time
  // zone in the new one is ignored.
  for (auto& inst : s.instances)
    if (inst->token.appId == token.appId) return true;
  EnsureLoadedLocked(s);
  auto inst = std::make_unique<Instance>();
  inst->token = token;
  inst->startedAt = Now();
  s.instances.push_back(std::move(inst));
  Diagnostic(s, "started app " + token.appId + " in " + ModeName(token.mode) + " mode; events for " + token.serverUrl +
                    " are recorded, not sent");
  return true;
}

bool ThinkingAnalyticsAPI::started(std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (appId.empty()) return !s.instances.empty();
  for (auto& inst : s.instances)
    if (inst->token.appId == appId) return true;
  return false;
}

void ThinkingAnalyticsAPI::EnableLog(bool enabled) {
  std::lock_guard lock(S().mutex);
  S().logEnabled = enabled;
}

bool ThinkingAnalyticsAPI::logEnabled() {
  std::lock_guard lock(S().mutex);
  return S().logEnabled;
}

void ThinkingAnalyticsAPI::SetSuperProperties(const AnalyticsProperties& properties, std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "SetSuperProperties")) Merge(inst->superProperties, properties);
}

void ThinkingAnalyticsAPI::EnableAutoTrack(unsigned events, std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Instance* inst = FindLocked(s, appId, "EnableAutoTrack");
  if (!inst) return;
  // Only flags not yet set cause an event now. With AppStart (1) already on, passing 5 leaves 4,
  // so "app_install" is tried and "app_start" is not repeated.
  const unsigned added = events & ~inst->autoTrack;
  inst->autoTrack |= events;
  // The empty check id makes TrackFirstLocked use the device id, so enabling this flag on every
  // run still gives one install event per device.
  if (added & AutoTrack::AppInstall) TrackFirstLocked(s, *inst, "app_install", {}, {});
  if (added & AutoTrack::AppStart) TrackLocked(s, *inst, "app_start", {});
}

// Needs no started instance. The first call may create the id and write the state file.
std::string ThinkingAnalyticsAPI::GetDeviceId() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return DeviceIdLocked(s);
}

void ThinkingAnalyticsAPI::Track(std::string_view eventName, const AnalyticsProperties& properties,
                                 std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "Track")) TrackLocked(s, *inst, eventName, properties);
}

void ThinkingAnalyticsAPI::TrackFirst(std::string_view eventName, const AnalyticsProperties& properties,
                                      std::string_view firstCheckId, std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "TrackFirst"))
    TrackFirstLocked(s, *inst, eventName, properties, firstCheckId);
}

void ThinkingAnalyticsAPI::TimeEvent(std::string_view eventName, std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "TimeEvent")) {
    // Calling again for the same event before it is tracked restarts the timer.
    inst->timers[std::string(eventName)] = Now();
    Diagnostic(s, "timing event " + std::string(eventName));
  }
}

void ThinkingAnalyticsAPI::Login(std::string_view accountId, std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "Login")) {
    // Held in memory only, so a new run starts logged out. An empty id has the effect of Logout,
    // since RecordLocked leaves "account_id" out then.
    inst->accountId = std::string(accountId);
    Diagnostic(s, "account " + inst->accountId + " logged in");
  }
}

void ThinkingAnalyticsAPI::Logout(std::string_view appId) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (Instance* inst = FindLocked(s, appId, "Logout")) {
    inst->accountId.clear();
    Diagnostic(s, "account logged out");
  }
}

std::vector<std::string> ThinkingAnalyticsAPI::RecordedEvents() {
  std::lock_guard lock(S().mutex);
  return S().recorded;
}

void ThinkingAnalyticsAPI::Reset() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.instances.clear();
  s.logEnabled = false;
  s.recorded.clear();
  // Makes the next use read the state file again, so first-time events saved earlier still count
  // as recorded.
  s.loaded = false;
  s.folder.clear();
  s.persisted = Json::object();
  s.keepOffDisk = false;
}

}  // namespace sdk
