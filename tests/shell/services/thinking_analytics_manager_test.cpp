// Analytics: the set-up when the manager starts, the events it records as
// JSON lines (file and log), device activation once per device across
// restarts, and login/logout with the session's duration.
#include "shell/services/thinking_analytics_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/player.h"
#include "engine/ui/ui_frame_services.h"
#include "services_fixture.h"

using nlohmann::json;
using sdk::ThinkingAnalyticsAPI;
using servicestest::kAppId;
using servicestest::kDeviceId;
using shell::ThinkingAnalyticsManager;

namespace {

// Starts the analytics manager through the facade, moves time by stepping frames, and parses the
// recorded JSON lines to compare names, order and properties. StartManager steps one frame, so
// set-up is finished when it returns. Restart replaces the player, the facade and the SDK's static
// state but keeps the data folder, which separates what happens once per run from what happens
// once per device. RecordedEvents covers the current run, while FileLines reads what all runs left
// on disk.
constexpr const char* kReceiver = "https://127.0.0.1:9/analytics";

class ThinkingAnalyticsManagerTest : public servicestest::ServicesTest {
 protected:
  // Registered as at start-up; it sets up before its first frame.
  ThinkingAnalyticsManager* StartManager() {
    // Restart destroys the player with its objects, so the object may have to be made again;
    // within one run the existing one is reused.
    if (!engine::SceneObject::Find("GameManager")) engine::SceneObject::Create("GameManager");
    auto* manager =
        framework::Facade::Instance().AddManager<ThinkingAnalyticsManager>(shell::ManagerName::ThinkingAnalytics);
    Step();
    // Good until the next Restart, which resets the facade; tests that restart take the new
    // pointer from a new call.
    return manager;
  }

  // The application ends (its objects get OnQuit) and a new
  // process starts on the same data folder.
  void Restart() {
    // Goes first, while the SDK still has its state, so that the old run's app_end reaches the
    // file; the once-per-device test expects it there before the second app_start.
    player_.reset();
    framework::Facade::Reset();
    // The SDK's state is static and would outlive the player; without this, RecordedEvents would
    // still list the old run's events.
    ThinkingAnalyticsAPI::Reset();
    auto clock = std::make_unique<engine::ManualClock>();
    // Taken before the move, since the player owns the clock from then on and the fixture keeps a
    // plain pointer to it.
    clock_ = clock.get();
    player_ = std::make_unique<engine::Player>(std::move(clock), engine::UiFrameServices());
  }

  static std::vector<json> Parse(const std::vector<std::string>& lines) {
    std::vector<json> out;
    // A line that is not valid JSON throws here and so fails the test.
    for (const auto& line : lines) out.push_back(json::parse(line));
    return out;
  }
  static std::vector<std::string> Names(const std::vector<json>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.at("event"));
    return out;
  }
  std::vector<std::string> FileLines() const {
    std::vector<std::string> out;
    std::string text = data.Read(std::string(ThinkingAnalyticsAPI::kFolder) + "/" + ThinkingAnalyticsAPI::kEventsFile);
    // Cuts at each newline and drops any text after the last one, so a half-written line would be
    // missing from the result. "a\nb\n" gives "a" and "b": the third search starts at 4 and finds
    // nothing.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }
};

}  // namespace

TEST_F(ThinkingAnalyticsManagerTest, SetUpStartsTheSdkInOrderAndActivatesTheDevice) {
  ThinkingAnalyticsManager* manager = StartManager();
  EXPECT_EQ(manager->APP_ID, kAppId);
  EXPECT_EQ(manager->SERVER_URL, kReceiver);
  // Fatal, because the next checks go through taObj.
  ASSERT_TRUE(manager->taObj);
  EXPECT_EQ(manager->taObj->name, "ThinkingAnalytics");
  EXPECT_NE(manager->taObj->GetComponent<ThinkingAnalyticsAPI>(), nullptr);
  EXPECT_TRUE(ThinkingAnalyticsAPI::started(kAppId));
  EXPECT_FALSE(ThinkingAnalyticsAPI::logEnabled());
  EXPECT_FALSE(log.ContainsSubstring("ThinkingAnalytics: "));  // the SDK's own diagnostics are off

  const auto lines = ThinkingAnalyticsAPI::RecordedEvents();
  const auto events = Parse(lines);
  // Super property before the automatic events; device activation last.
  EXPECT_EQ(Names(events), (std::vector<std::string>{"app_install", "app_start", "device_activate"}));
  for (const auto& e : events) {
    EXPECT_EQ(e["app_id"], kAppId);
    EXPECT_EQ(e["receiver"], kReceiver);
    EXPECT_EQ(e["device_id"], kDeviceId);
    // No frame is stepped after set-up, so the clock still shows the time the events were stamped
    // with.
    EXPECT_EQ(e["time"], clock().UtcMillis());
    EXPECT_EQ(e["properties"]["channel"], "googleplay");
    // The account appears on events after TA_Login, which has not been called here.
    EXPECT_FALSE(e.contains("account_id"));
  }
  EXPECT_EQ(events[0]["type"], "track_first");
  EXPECT_EQ(events[1]["type"], "track");
  EXPECT_EQ(events[2]["type"], "track_first");
  EXPECT_EQ(events[2]["first_check_id"], kDeviceId);
  EXPECT_EQ(events[2]["properties"], (json{{"channel", "googleplay"}, {"INT_PROPERTY", 0}}));
  // Needed beside the comparison above, because nlohmann's == treats 0 and 0.0 as equal.
  EXPECT_TRUE(events[2]["properties"]["INT_PROPERTY"].is_number_integer());

  // The same lines in the data folder and in the log; the device id is
  // logged before the activation.
  EXPECT_EQ(FileLines(), lines);
  for (const auto& line : lines) EXPECT_TRUE(log.Contains("ThinkingAnalytics event: " + line)) << line;
  const size_t deviceLine = IndexOf(std::string("deviceId = ") + kDeviceId);
  // IndexOf gives npos for a missing line. The activation line needs no such check, as the loop
  // above has already found it in the log.
  ASSERT_NE(deviceLine, std::string::npos);
  EXPECT_LT(deviceLine, IndexOf("ThinkingAnalytics event: " + lines[2]));
}

TEST_F(ThinkingAnalyticsManagerTest, DeviceActivationIsRecordedOncePerDeviceAcrossRestarts) {
  ThinkingAnalyticsManager* manager = StartManager();
  // Set-up has already activated the device, so this second call in the same run must add nothing.
  manager->TA_DeviceActivate();
  EXPECT_EQ(Names(Parse(ThinkingAnalyticsAPI::RecordedEvents())),
            (std::vector<std::string>{"app_install", "app_start", "device_activate"}));

  Restart();
  StartManager()->TA_DeviceActivate();
  // Install and activation are remembered in the data folder, so the second run records its start
  // alone, even with the extra TA_DeviceActivate.
  EXPECT_EQ(Names(Parse(ThinkingAnalyticsAPI::RecordedEvents())), std::vector<std::string>{"app_start"});
  const auto all = Parse(FileLines());
  EXPECT_EQ(Names(all),
            (std::vector<std::string>{"app_install", "app_start", "device_activate", "app_end", "app_start"}));

  // A data folder wiped clean is a device seen for the first time.
  Restart();
  // Wiped after Restart, not before: ending the old run writes to this folder, and the new run
  // must find it gone.
  std::filesystem::remove_all(data.path() / ThinkingAnalyticsAPI::kFolder);
  StartManager();
  EXPECT_EQ(Names(Parse(ThinkingAnalyticsAPI::RecordedEvents())),
            (std::vector<std::string>{"app_install", "app_start", "device_activate"}));
}

TEST_F(ThinkingAnalyticsManagerTest, LogoutCarriesTheAccountTheLevelAndTheSessionLength) {
  ThinkingAnalyticsManager* manager = StartManager();
  log.Clear();
  manager->TA_Login("player-7", 12);
  // Two steps show that the duration adds up over frames: 1.25 + 1.25 = 2.5. These values are
  // exact in binary, so the test can compare without a tolerance.
  Step(1.25f);
  Step(1.25f);
  manager->TA_Logout();
  EXPECT_LT(IndexOf("TA login"), IndexOf("TA logout"));
  // The order check alone would pass with no logout line, since npos is greater than any index.
  EXPECT_NE(IndexOf("TA logout"), std::string::npos);

  const auto events = Parse(ThinkingAnalyticsAPI::RecordedEvents());
  const json& logout = events.back();
  EXPECT_EQ(logout["event"], "logout");
  EXPECT_EQ(logout["type"], "track");
  EXPECT_EQ(logout["account_id"], "player-7");
  // Compares the whole object, so an extra property fails too. The channel set at start-up is
  // merged with the level given to TA_Login and the measured duration.
  EXPECT_EQ(logout["properties"], (json{{"channel", "googleplay"}, {"level_current", 12}, {"duration", 2.5}}));

  // The timer ran once: a second logout has no duration.
  manager->TA_Logout();
  EXPECT_FALSE(Parse(ThinkingAnalyticsAPI::RecordedEvents()).back()["properties"].contains("duration"));
}

TEST_F(ThinkingAnalyticsManagerTest, TheApplicationEndIsRecordedWithTheRunLength) {
  StartManager();
  // Four frames of 0.5 s make the 2.0 s expected below.
  StepFrames(4, 0.5f);
  player().Shutdown();
  // Copied, not bound to a reference into the list: the vector from Parse is gone at the end of
  // this statement.
  const json end = Parse(ThinkingAnalyticsAPI::RecordedEvents()).back();
  EXPECT_EQ(end["event"], "app_end");
  EXPECT_EQ(end["properties"]["duration"], 2.0);
}

TEST_F(ThinkingAnalyticsManagerTest, BadSettingsAreOneErrorAndLeaveAnalyticsOff) {
  // The app id is empty, in upper case, or 16 characters long instead of the usual 32; the
  // receiver is http instead of https, or empty. The second member is the setting the error line
  // has to name.
  const std::pair<const char*, const char*> cases[] = {
      {"analytics.APP_ID=", "analytics.APP_ID"},
      {"analytics.APP_ID=0123456789ABCDEF0123456789ABCDEF", "analytics.APP_ID"},
      {"analytics.APP_ID=0123456789abcdef", "analytics.APP_ID"},
      {"analytics.SERVER_URL=http://127.0.0.1:9/analytics", "analytics.SERVER_URL"},
      {"analytics.SERVER_URL=", "analytics.SERVER_URL"},
  };
  for (auto [assignment, key] : cases) {
    SCOPED_TRACE(assignment);
    Restart();
    // After Restart, so that lines logged while the old run ends do not count towards the single
    // entry expected below.
    log.Clear();
    // Has to precede StartManager, since set-up is what reads and rejects the setting.
    Reconfigure({assignment});
    ThinkingAnalyticsManager* manager = StartManager();
    // Fatal, because entries()[0] is read next.
    ASSERT_EQ(log.entries().size(), 1u) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    const std::string line = log.entries()[0].text;
    EXPECT_NE(line.find(key), std::string::npos) << line;
    EXPECT_NE(line.find("analytics is off"), std::string::npos) << line;
    EXPECT_FALSE(manager->taObj);
    EXPECT_FALSE(ThinkingAnalyticsAPI::started());
    // The manager exists even with analytics off, and its methods can still be called; they just
    // record nothing.
    manager->TA_DeviceActivate();
    EXPECT_TRUE(ThinkingAnalyticsAPI::RecordedEvents().empty());
  }
}

TEST_F(ThinkingAnalyticsManagerTest, AnUnreadableStateFileIsMovedAsideAndRecordingGoesOn) {
  const std::string state = std::string(ThinkingAnalyticsAPI::kFolder) + "/" + ThinkingAnalyticsAPI::kStateFile;
  // Written before the manager starts, so that set-up is what meets it.
  data.Write(state, "not a state");
  StartManager();
  EXPECT_EQ(data.Read(state + ".corrupt"), "not a state");
  EXPECT_TRUE(log.ContainsSubstring("moved aside"));
  // With the old state unreadable the device counts as new, so install and activation are recorded
  // again.
  EXPECT_EQ(Names(Parse(ThinkingAnalyticsAPI::RecordedEvents())),
            (std::vector<std::string>{"app_install", "app_start", "device_activate"}));
  EXPECT_TRUE(json::parse(data.Read(state)).is_object());
}
