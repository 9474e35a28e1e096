// The Java-bridge stand-in: the Android ID and the clipboard as the shell
// reaches them, and what an unknown class, method or argument gives.
#include "engine/device/android_java.h"

#include <gtest/gtest.h>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"

using namespace engine;

namespace {

// Configures the Platform from fixed settings for each test, then goes through the Java bridge by
// class, method and field names as strings. The settings feed the answers: the package name
// decides which ClipboardHelper class exists, and the Android ID is what the settings store
// returns. A wrong name or argument does not throw but logs an error and gives null, which becomes
// an empty value when converted, so many tests hold a LogCapture next to the call. TearDown shuts
// the Platform down again, as its state is shared by the whole process.
class JavaBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Settings s = Settings::Parse(R"({
      "app": { "version": "1", "package_name": "com.example.cradle" },
      "device": { "model": "M", "os": "O", "android_id": "9774d56d682e549c", "unique_id": "u" }
    })",
                                       "test.json");
    Platform::Configure(s, {"/pkg", "", ""});
  }
  void TearDown() override { Platform::Shutdown(); }

  // The activity is reached through a static field of the player class, and it is the starting
  // point for the content resolver and the clipboard calls.
  static JavaObjectRef CurrentActivity() {
    return JavaClass(AndroidBridge::kPlayerClass).GetStatic<JavaObjectRef>("currentActivity");
  }
};

}  // namespace

TEST_F(JavaBridgeTest, AndroidIdThroughTheContentResolver) {
  // Captures from the start, so the empty log at the end covers each step of the chain, including
  // the name that is not kept.
  LogCapture log;
  JavaObjectRef activity = CurrentActivity();
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->className(), "android.app.Activity");
  JavaObjectRef resolver = activity->Call<JavaObjectRef>("getContentResolver");
  ASSERT_TRUE(resolver);
  JavaClass secure("android.provider.Settings$Secure");
  // The resolver has to be passed as the first argument; with only the name the call is refused,
  // as the test of bad arguments shows.
  EXPECT_EQ(secure.CallStatic<std::string>("getString", {resolver, "android_id"}), "9774d56d682e549c");
  // A name the settings store does not keep is null, as on a phone.
  EXPECT_TRUE(secure.CallStatic("getString", {resolver, "bluetooth_name"}).isNull());
  EXPECT_EQ(activity->Call<std::string>("getPackageName"), "com.example.cradle");
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(JavaBridgeTest, ClipboardHelperCopiesAndReads) {
  LogCapture log;
  JavaObject helper("com.example.cradle.ClipboardHelper");
  ASSERT_FALSE(helper.isNull());
  JavaObjectRef activity = CurrentActivity();
  EXPECT_TRUE(helper.Call("copyTextToClipboard", {activity, "invite code 42"}).isNull());  // void
  EXPECT_EQ(AndroidBridge::clipboardText(), "invite code 42");
  // Changes the clipboard from outside the helper, so the read below proves that both use the same
  // text.
  AndroidBridge::SetClipboardText("pasted by the user");
  EXPECT_EQ(helper.Call<std::string>("getTextFromClipboard", {activity}), "pasted by the user");
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(JavaBridgeTest, ClipboardHelperBelongsToTheConfiguredPackage) {
  LogCapture log;
  // The simple class name is right but the package is not the configured one, so the class counts
  // as unknown.
  JavaObject other("com.other.app.ClipboardHelper");
  EXPECT_TRUE(other.isNull());
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Java bridge: unknown class com.other.app.ClipboardHelper"}));
}

TEST_F(JavaBridgeTest, ConfigureEmptiesTheClipboard) {
  AndroidBridge::SetClipboardText("old");
  // Configures a second time with no Shutdown in between, so the clearing is the work of Configure
  // itself.
  SetUp();
  EXPECT_EQ(AndroidBridge::clipboardText(), "");
}

TEST_F(JavaBridgeTest, UnknownNamesAndBadArgumentsLogAndGiveNull) {
  JavaObjectRef activity = CurrentActivity();
  struct Case {
    // The call is stored and made later, so that each case runs under a fresh LogCapture.
    std::function<JavaValue()> call;
    const char* error;
  };
  const Case cases[] = {
      {[] { return JavaClass("com.nowhere.Thing").CallStatic("run"); },
       "Java bridge: unknown method com.nowhere.Thing.run"},
      {[&] { return activity->Call("finishAffinity"); },
       "Java bridge: unknown method android.app.Activity.finishAffinity"},
      {[] { return JavaClass(AndroidBridge::kPlayerClass).GetStatic("currentContext"); },
       "Java bridge: unknown field com.appcradle.engine.Player.currentContext"},
      {[] { return JavaClass("android.provider.Settings$Secure").CallStatic("getString", {"android_id"}); },
       "Java bridge: bad arguments for android.provider.Settings$Secure.getString(android.content.ContentResolver, "
       "java.lang.String)"},
      {[&] {
         // A null activity is refused, not passed on.
         return JavaObject("com.example.cradle.ClipboardHelper").Call("copyTextToClipboard", {nullptr, "x"});
       },
       "Java bridge: bad arguments for com.example.cradle.ClipboardHelper.copyTextToClipboard(android.app.Activity, "
       "java.lang.String)"},
      {[&] {
         // The number 5 is not turned into text for a String parameter; the argument types have to
         // match.
         return JavaObject("com.example.cradle.ClipboardHelper").Call("copyTextToClipboard", {activity, 5});
       },
       "Java bridge: bad arguments for com.example.cradle.ClipboardHelper.copyTextToClipboard(android.app.Activity, "
       "java.lang.String)"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_TRUE(c.call().isNull()) << c.error;
    // Most cases log one line. For com.nowhere.Thing creating the class already logs that it is
    // unknown and the method call adds a second, so 1 + 1 lines are expected. The last line is the
    // one compared.
    ASSERT_EQ(log.entries().size(), 1u + (std::string(c.error).find("com.nowhere") != std::string::npos)) << c.error;
    EXPECT_EQ(log.entries().back().text, c.error);
    EXPECT_EQ(log.entries().back().level, LogLevel::Error);
  }
  EXPECT_EQ(AndroidBridge::clipboardText(), "");  // the bad calls changed nothing
}

TEST_F(JavaBridgeTest, UnknownClassObjectIsNullAndItsCallsLog) {
  LogCapture log;
  JavaObject o("com.nowhere.Widget");
  EXPECT_TRUE(o.isNull());
  // Calls on a null object are allowed: the call logs and its null result converts to an empty
  // string.
  EXPECT_EQ(o.Call<std::string>("name"), "");
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Java bridge: unknown class com.nowhere.Widget",
                                                   "Java bridge: unknown method com.nowhere.Widget.name"}));
}

// Reading a value as another type gives that type's empty value and converts nothing: 7 read as a
// string is "", and "7" read as an int is 0.
TEST(JavaValueTest, ConvertsOnlyWhatItHolds) {
  EXPECT_EQ(JavaValue("text").As<std::string>(), "text");
  EXPECT_EQ(JavaValue(7).As<int>(), 7);
  EXPECT_EQ(JavaValue(7).As<std::string>(), "");
  EXPECT_EQ(JavaValue("7").As<int>(), 0);
  EXPECT_TRUE(JavaValue(JavaObjectRef()).isNull());
  EXPECT_EQ(JavaValue(true).TypeName(), "boolean");
  EXPECT_EQ(JavaValue(std::string("s")).TypeName(), "java.lang.String");
}
