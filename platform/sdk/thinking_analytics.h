#pragma once
// Stand-in for the analytics SDK: instances started with an app id and a
// receiver address, super properties, automatic events, first-time events
// (once per device, remembered across runs), timed events, the account
// login and the device id.
//
// Nothing is sent: the receiver address is recorded with every event, never
// contacted. Each event becomes one JSON line, appended to
// DATA/thinkingdata/events.jsonl (DATA: the engine's persistent data folder)
// and written to the log as "ThinkingAnalytics event: <json>". The device
// id and the first-time events already recorded live in
// DATA/thinkingdata/state.json, written atomically. Without a persistent
// data folder the events stay in memory and in the log.
//
// An event line holds: "type" ("track" or "track_first"), "event", "time"
// (milliseconds since 1970 UTC on the engine clock), "zone_offset" (hours),
// "app_id", "receiver", "device_id", "account_id" (when logged in),
// "first_check_id" (first-time events) and "properties" (the super
// properties, then the event's own; a timed event adds "duration" in
// seconds).
//
// The SDK's own diagnostics (start, login, timers, ignored calls) reach the
// log only while EnableLog(true) is in force; event lines always do.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/component.h"

namespace sdk {

using AnalyticsValue = std::variant<bool, int64_t, double, std::string>;
using AnalyticsProperties = std::vector<std::pair<std::string, AnalyticsValue>>;

enum class AnalyticsMode {
  Normal,
  Debug,      // recorded like Normal; a receiver would check each event at once
  DebugOnly,  // checked, never stored: logged only, not written to the file
};

enum class AnalyticsTimeZone { Local, Utc };

struct AnalyticsToken {
  std::string appId;
  std::string serverUrl;
  AnalyticsMode mode = AnalyticsMode::Normal;
  AnalyticsTimeZone timeZone = AnalyticsTimeZone::Local;
};

// Automatic events, combined as flags.
namespace AutoTrack {
enum : unsigned {
  None = 0,
  AppStart = 1,    // "app_start", when enabled
  AppEnd = 2,      // "app_end" with "duration", when the application quits
  AppInstall = 4,  // "app_install", once per device
  AppCrash = 8,    // headless: nothing crashes into the SDK, so nothing is recorded
  All = 15,
};
}

// The SDK's component: keeps its object across scene loads and records
// "app_end" when the application quits. The operations are static and act
// on the process-wide instances.
class ThinkingAnalyticsAPI : public engine::Behaviour {
  APPCRADLE_OBJECT(ThinkingAnalyticsAPI, engine::Behaviour)
 public:
  static constexpr const char* kFolder = "thinkingdata";
  static constexpr const char* kEventsFile = "events.jsonl";
  static constexpr const char* kStateFile = "state.json";

  void Awake() override;
  void OnQuit() override;

  // Starts the instance of `token.appId` (the first one started is the
  // default of every call that names no app id). False, with an error
  // logged, without an app id or a receiver address; true when that app id
  // already runs.
  static bool StartThinkingAnalytics(const AnalyticsToken& token);
  static bool started(std::string_view appId = {});

  static void EnableLog(bool enabled);
  static bool logEnabled();

  // Added to every later event of the instance; a name set again is replaced.
  static void SetSuperProperties(const AnalyticsProperties& properties, std::string_view appId = {});
  static void EnableAutoTrack(unsigned events, std::string_view appId = {});

  // Stable for the device's data folder: the engine's device identifier, or
  // a random one when the device reports none.
  static std::string GetDeviceId();

  static void Track(std::string_view eventName, const AnalyticsProperties& properties = {},
                    std::string_view appId = {});
  // Recorded once per device (or per `firstCheckId` when one is given),
  // across runs; later calls are ignored.
  static void TrackFirst(std::string_view eventName, const AnalyticsProperties& properties = {},
                         std::string_view firstCheckId = {}, std::string_view appId = {});
  // The next Track of `eventName` carries the seconds since this call.
  static void TimeEvent(std::string_view eventName, std::string_view appId = {});
  // Later events carry the account id, until Logout.
  static void Login(std::string_view accountId, std::string_view appId = {});
  static void Logout(std::string_view appId = {});

  // Every event line of this run, in order (DebugOnly ones too).
  static std::vector<std::string> RecordedEvents();
  // DATA/thinkingdata/events.jsonl, or "" without a persistent data folder.

  // Forgets the instances, this run's records and the logging switch (the
  // files stay): the state of a process that has just started.
  static void Reset();
};

}  // namespace sdk
