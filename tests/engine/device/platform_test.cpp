// The platform profile: every value from settings and paths, documented
// defaults, errors naming the key, reachability and language names,
// OpenURL, Quit and the frame rate reaching the Player.
#include "engine/device/platform.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_limits.h"
#include "engine/component.h"
#include "engine/device/application.h"
#include "engine/device/device_info.h"
#include "engine/device/preferences.h"
#include "engine/device/screen.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Turns settings JSON, overrides and paths into a device profile and reads it back through
// Application, DeviceInfo, Screen, Preferences and AssetLimits. Configure checks the settings
// before it changes anything, so a failed call leaves the earlier profile in force. The profile
// belongs to the process, not to a test, so the fixture shuts the Platform down at its end and a
// test without the fixture must do so itself. This first device fills in the optional device keys,
// with values unlike the defaults, so a value that was not read shows up.
const char* kDevice = R"({
  "app": { "version": "2.3.4", "package_name": "com.example.cradle", "target_frame_rate": 30 },
  "device": { "model": "Pixel 7", "name": "Ann's phone", "os": "Android OS 14 / API-34",
              "android_id": "9774d56d682e549c", "unique_id": "uid-123", "system_language": "ChineseSimplified",
              "screen": [1080, 2400], "dpi": 420, "reachability": "carrier" }
})";

// Holds just the required keys, so whatever else the profile reports must be a default.
const char* kMinimal = R"({
  "app": { "version": "1.0", "package_name": "com.example.min" },
  "device": { "model": "Model M", "os": "OS", "android_id": "aid", "unique_id": "uid" }
})";

class PlatformTest : public testsupport::PlayerTest {
 protected:
  // A destructor body runs before the members are destroyed, so the temporary folder still exists
  // when Shutdown saves the preferences into it. The base with its Player is also still alive.
  ~PlatformTest() override { Platform::Shutdown(); }

  // The data and cache paths lie in this test's own temporary folder, so saved files do not reach
  // other tests.
  PlatformPaths Paths() const { return {"/opt/packages/game.zip", data.str(), (data.path() / "cache").string()}; }
  void Configure(const char* json, const std::vector<std::string>& overrides = {}) {
    Settings s = Settings::Parse(json, "test.json");
    // Overrides are laid over the parsed JSON before Configure sees it, so they pass the same
    // checks as values from the file.
    s.ApplyOverrides(overrides);
    Platform::Configure(s, Paths());
  }
  // Returns the message of a SettingsError, or a text that no expected error equals when Configure
  // succeeds. Other exceptions are not caught and fail the test.
  std::string ConfigureError(const char* json, const std::vector<std::string>& overrides) {
    try {
      Configure(json, overrides);
    } catch (const SettingsError& e) {
      return e.what();
    }
    return "(no error)";
  }

  testsupport::TempDir data;
};

}  // namespace

TEST_F(PlatformTest, ProfileComesFromSettingsAndPaths) {
  Configure(kDevice);
  EXPECT_TRUE(Platform::configured());
  EXPECT_EQ(Application::version(), "2.3.4");
  EXPECT_EQ(Application::identifier(), "com.example.cradle");
  EXPECT_EQ(Application::platform(), DevicePlatform::Android);
  EXPECT_STREQ(DevicePlatformName(Application::platform()), "Android");
  EXPECT_TRUE(Application::isMobilePlatform());
  EXPECT_FALSE(Application::isEditor());
  EXPECT_EQ(Application::dataPath(), "/opt/packages/game.zip");
  EXPECT_EQ(Application::dataFolder(), data.str());
  // Built from the package path alone: the archive is wrapped in a jar URL that points at its
  // assets folder.
  EXPECT_EQ(Application::packagedContentFolder(), "jar:file:///opt/packages/game.zip!/assets");
  EXPECT_EQ(Application::temporaryCachePath(), (data.path() / "cache").string());
  EXPECT_EQ(Application::systemLanguage(), DeviceLanguage::ChineseSimplified);
  EXPECT_EQ(Application::internetReachability(), Reachability::CarrierData);
  EXPECT_EQ(Application::targetFrameRate(), 30);
  // The rate is checked on both sides, because Configure has to hand it on to the Player that is
  // already attached.
  EXPECT_EQ(player().targetFrameRate(), 30);

  EXPECT_EQ(DeviceInfo::deviceModel(), "Pixel 7");
  EXPECT_EQ(DeviceInfo::deviceName(), "Ann's phone");
  EXPECT_EQ(DeviceInfo::operatingSystem(), "Android OS 14 / API-34");
  EXPECT_EQ(DeviceInfo::deviceUniqueIdentifier(), "uid-123");
  EXPECT_EQ(DeviceInfo::deviceKind(), DeviceKind::Phone);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 2400);
  EXPECT_EQ(Screen::dpi(), 420.f);
  // The preferences file lies in the data folder, so configuring again with the same paths finds
  // the saved values.
  EXPECT_EQ(Preferences::filePath(), (data.path() / "playerprefs.json").string());
  EXPECT_EQ(Platform::settings().GetString("device.android_id"), "9774d56d682e549c");
}

TEST_F(PlatformTest, OptionalKeysTakeTheirDocumentedDefaults) {
  // A rate that is neither the Player's default nor in any settings here, so it can only survive
  // if Configure leaves it alone.
  player().SetTargetFrameRate(45);
  Configure(kMinimal);
  EXPECT_EQ(DeviceInfo::deviceName(), "Model M");  // the model
  EXPECT_EQ(Application::systemLanguage(), DeviceLanguage::English);
  EXPECT_EQ(Application::internetReachability(), Reachability::LocalNetwork);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  EXPECT_EQ(Screen::dpi(), 0.f);
  EXPECT_EQ(player().targetFrameRate(), 45);  // no setting: the Player keeps its rate
}

TEST_F(PlatformTest, AssetLimitsComeFromSettingsAndShutdownRestoresTheDefaults) {
  // A limits object built without arguments holds the defaults and serves as the yardstick below.
  const AssetLimits defaults;
  Configure(kMinimal);
  EXPECT_EQ(AssetLimits::Current().maxImagePixels, 4096 * 4096);
  EXPECT_EQ(AssetLimits::Current().maxZipEntryBytes, defaults.maxZipEntryBytes);
  EXPECT_EQ(AssetLimits::Current().maxZipRatio, 100u);
  Configure(kMinimal, {"assets.max_image_pixels=100", "assets.max_zip_entry_bytes=2000", "assets.max_zip_ratio=7"});
  EXPECT_EQ(AssetLimits::Current().maxImagePixels, 100);
  EXPECT_EQ(AssetLimits::Current().maxZipEntryBytes, 2000u);
  EXPECT_EQ(AssetLimits::Current().maxZipRatio, 7u);
  // The new limit of 5 is valid by itself, but the reachability is not. If limits were applied
  // before the rest was checked, 5 would replace the 100 tested next.
  EXPECT_NE(ConfigureError(kMinimal, {"assets.max_image_pixels=5", "device.reachability=bad"}), "(no error)");
  EXPECT_EQ(AssetLimits::Current().maxImagePixels, 100);  // a failed Configure changes nothing
  Platform::Shutdown();
  EXPECT_EQ(AssetLimits::Current().maxImagePixels, defaults.maxImagePixels);
}

TEST_F(PlatformTest, OverridesReachTheProfile) {
  // The version looks like a number but must come back as the text "9.9". The language is given in
  // lower case, and the screen as a JSON array.
  Configure(kDevice, {"app.version=9.9", "device.reachability=none", "device.system_language=japanese",
                      "device.screen=[640,480]"});
  EXPECT_EQ(Application::version(), "9.9");
  EXPECT_EQ(Application::internetReachability(), Reachability::Offline);
  EXPECT_EQ(Application::systemLanguage(), DeviceLanguage::Japanese);
  EXPECT_EQ(Screen::width(), 640);
}

TEST_F(PlatformTest, BadOrMissingSettingsAreErrorsNamingTheKey) {
  struct Case {
    std::vector<std::string> overrides;
    const char* json;
    const char* error;
  };
  // Each case breaks one rule and expects the full message. A missing key and an empty one are
  // told apart, and so are a wrong type (2.5) and a wrong range (0). The entry size of 1073741825
  // is one above its limit, which shows that the limit itself is the last value allowed.
  const Case cases[] = {
      {{}, R"({"app": {"package_name": "p"}})", "missing required setting app.version"},
      {{"app.package_name="}, kMinimal, "required setting app.package_name is empty"},
      {{},
       R"({"app": {"version": "1", "package_name": "p"}, "device": {"os": "x"}})",
       "missing required setting device.model"},
      {{"device.reachability=5g"}, kDevice, "setting device.reachability must be \"wifi\", \"carrier\" or \"none\""},
      {{"device.system_language=Klingon"},
       kDevice,
       "setting device.system_language: unknown language \"Klingon\" (English, ChineseSimplified, Japanese, ...)"},
      {{"device.screen=[1080]"}, kDevice, "setting device.screen must be [width, height] in pixels"},
      {{"device.screen=[0, 10]"}, kDevice, "setting device.screen must be [width, height] in pixels"},
      {{"app.target_frame_rate=0"}, kDevice, "setting app.target_frame_rate must be between 1 and 1000"},
      {{"app.target_frame_rate=2.5"}, kDevice, "setting app.target_frame_rate must be an integer, not a number"},
      {{"device.dpi=-1"}, kDevice, "setting device.dpi must not be negative"},
      {{"assets.max_image_pixels=0"}, kDevice, "setting assets.max_image_pixels must be from 1 to 268435456"},
      {{"assets.max_zip_entry_bytes=1073741825"},
       kDevice,
       "setting assets.max_zip_entry_bytes must be from 1 to 1073741824"},
      {{"assets.max_zip_ratio=0"}, kDevice, "setting assets.max_zip_ratio must be from 1 to 100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigureError(c.json, c.overrides), c.error) << c.json;
}

TEST_F(PlatformTest, FailedConfigureKeepsThePreviousProfile) {
  Configure(kDevice);
  // The version override is valid and the reachability is not, so an unchanged version shows that
  // nothing was applied in part.
  EXPECT_NE(ConfigureError(kDevice, {"device.reachability=bad", "app.version=3"}), "(no error)");
  EXPECT_EQ(Application::version(), "2.3.4");
  EXPECT_EQ(Application::internetReachability(), Reachability::CarrierData);
}

TEST_F(PlatformTest, ShutdownForgetsTheProfileAndSavesPrefs) {
  Configure(kDevice);
  // Nothing saves this value explicitly. Shutdown writes it to the file and empties the memory,
  // and the second Configure reads it back from the same folder.
  Preferences::SetInt("k", 3);
  Platform::Shutdown();
  EXPECT_FALSE(Platform::configured());
  EXPECT_EQ(Application::version(), "");
  EXPECT_EQ(DeviceInfo::deviceModel(), "");
  // The settings can still be asked after Shutdown, but they are empty.
  EXPECT_FALSE(Platform::settings().Has("app"));
  EXPECT_FALSE(Preferences::HasKey("k"));
  Configure(kDevice);
  EXPECT_EQ(Preferences::GetInt("k"), 3);
}

TEST(ReachabilityTest, SettingWordsMapBothWays) {
  struct Case {
    const char* word;
    Reachability reachability;
    const char* name;
  };
  const Case cases[] = {
      {"wifi", Reachability::LocalNetwork, "LocalNetwork"},
      {"carrier", Reachability::CarrierData, "CarrierData"},
      {"none", Reachability::Offline, "Offline"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseReachabilitySetting(c.word), c.reachability) << c.word;
    EXPECT_STREQ(ReachabilitySettingWord(c.reachability), c.word);
    EXPECT_STREQ(ReachabilityName(c.reachability), c.name);
  }
  // Setting words are matched exactly, unlike language names, which ignore case.
  EXPECT_EQ(ParseReachabilitySetting("WiFi"), std::nullopt);
  EXPECT_EQ(ParseReachabilitySetting(""), std::nullopt);
}

TEST(DeviceLanguageTest, NamesMapBothWays) {
  // Goes over the whole list, so a language without a name, or two that share one, would fail
  // here.
  for (DeviceLanguage l : AllDeviceLanguages()) EXPECT_EQ(ParseDeviceLanguage(DeviceLanguageName(l)), l);
  EXPECT_EQ(ParseDeviceLanguage("chinesetraditional"), DeviceLanguage::ChineseTraditional);
  // "Chinese" is a language of its own and must not be taken for the start of ChineseSimplified or
  // ChineseTraditional.
  EXPECT_EQ(ParseDeviceLanguage("Chinese"), DeviceLanguage::Chinese);
  EXPECT_STREQ(DeviceLanguageName(DeviceLanguage::Vietnamese), "Vietnamese");
  EXPECT_EQ(ParseDeviceLanguage("Elvish"), std::nullopt);
  // Pins the length of the list, so adding or removing a language means changing this number too.
  EXPECT_EQ(AllDeviceLanguages().size(), 44u);
}

TEST_F(PlatformTest, ReachabilityCanChangeAtRunTime) {
  Configure(kDevice);
  // Replaces the configured "carrier" without another Configure, as when a connection drops during
  // play.
  Application::SetInternetReachability(Reachability::Offline);
  EXPECT_EQ(Application::internetReachability(), Reachability::Offline);
}

TEST_F(PlatformTest, OpenURLIsLoggedAndRecordedNeverOpened) {
  Configure(kDevice);
  LogCapture log;
  Application::OpenURL("https://example.test/store?id=1");
  // The line break is kept in the recorded URL but written as \x0a in the log, so one call stays
  // one log line and its text cannot pass for a second entry.
  Application::OpenURL("market://details?id=x\nforged line");
  // An empty URL is logged as ignored and left out of the record, which therefore holds two
  // entries after three calls.
  Application::OpenURL("");
  EXPECT_EQ(Application::openedURLs(),
            (std::vector<std::string>{"https://example.test/store?id=1", "market://details?id=x\nforged line"}));
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Application.OpenURL: https://example.test/store?id=1",
                                                   "Application.OpenURL: market://details?id=x\\x0aforged line",
                                                   "Application.OpenURL: empty URL ignored"}));
  Application::ClearOpenedURLs();
  EXPECT_TRUE(Application::openedURLs().empty());
  Application::OpenURL("https://again.test");
  Configure(kDevice);  // a new device starts with no history
  EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(PlatformTest, QuitFromAComponentEndsThePlayerRun) {
  Configure(kDevice);
  struct Quitter : Behaviour {
    int frames = 0;
    void Update() override {
      // The count goes up before the comparison, so Quit is called during the fourth Update.
      if (++frames == 4) Application::Quit();
    }
  };
  auto* q = SceneObject::Create("q")->AddComponent<Quitter>();
  // Allows up to 1000 frames, so stopping at 4 can only come from Quit. The frame in progress ends
  // and no fifth begins.
  player().Run({1000, -1, true});
  EXPECT_TRUE(player().quitRequested());
  EXPECT_EQ(q->frames, 4);
}

TEST_F(PlatformTest, TargetFrameRateReachesThePlayer) {
  Configure(kDevice);
  // Set through Application but checked on the Player as well, since both must report the same
  // rate.
  Application::SetTargetFrameRate(50);
  EXPECT_EQ(player().targetFrameRate(), 50);
  EXPECT_EQ(Application::targetFrameRate(), 50);
  player().Run({10, -1, true});  // the manual clock steps one target frame each
  // Ten frames at 50 per second make 10 / 50 = 0.2 s; the tolerance covers the rounding of the
  // summed steps.
  EXPECT_NEAR(Time::time(), 0.2, 1e-5);
}

TEST(PlatformAttachTest, AttachPlayerAppliesTheConfiguredRate) {
  Settings s = Settings::Parse(kDevice, "test.json");
  // Configured before any Player exists, so the rate has to be remembered until one is attached.
  Platform::Configure(s, {"/pkg", "", ""});
  EXPECT_EQ(Application::targetFrameRate(), 30);  // no Player yet: the configured rate
  {
    // The inner scope ends this Player before Quit is called below, so Quit is tried after an
    // attached Player has gone.
    Player p(std::make_unique<ManualClock>());
    // A new Player runs at its own default of 60; the configured 30 arrives only with
    // AttachPlayer.
    EXPECT_EQ(p.targetFrameRate(), 60);
    Platform::AttachPlayer(p);
    EXPECT_EQ(p.targetFrameRate(), 30);
  }
  Application::Quit();  // no Player: nothing to do, no crash
  // No fixture cleans up here, so without this call the profile would stay for the tests that
  // follow.
  Platform::Shutdown();
}
