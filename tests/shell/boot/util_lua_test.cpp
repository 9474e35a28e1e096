// Util and AppConst as the scripts see them.
#include <gtest/gtest.h>

#include "engine/device/android_java.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "framework/framework_lua.h"
#include "lua/engine_view/engine_view.h"
#include "shell/bindings.h"
#include "shell/install.h"
#include "support/platform_fixture.h"

namespace {
// The bindings are put into a bare Lua state without the start-up sequence. No Lua manager is
// registered here, so a named call from a script gives nil.
class UtilLuaTest : public testsupport::PlatformTest {
 protected:
  UtilLuaTest() {
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(state);
    framework::BindFramework(state);
    shell::BindBoot(state);
  }
  // The capture covers one chunk, and its last text becomes the failure message. ASSERT_TRUE
  // returns from Run but not from the test, so the lines after a failed Run still execute.
  void Run(const char* code) {
    engine::LogCapture log;
    ASSERT_TRUE(state.DoString(code, "test")) << (log.texts().empty() ? "" : log.texts().back());
  }
  lua::State state;
};
}  // namespace

TEST_F(UtilLuaTest, HashesEncodingsAndNumbers) {
  // The length 73 is 64 hex digits, 7 spaces and 2 brackets. Int rounds ties to even, so 2.5 gives
  // 2 and 3.5 gives 4. Random with whole numbers leaves out its upper bound, while with fractions
  // the bound itself is accepted.
  Run(R"(
    assert(Util.md5("") == "d41d8cd98f00b204e9800998ecf8427e")
    assert(Util.base64Encode("ab?") == "YWI_")
    assert(Util.base64Decode("QQ==", 4) == "A")
    assert(Util.base64Decode("QQ=", 3) == nil)
    assert(#Util.userIdHash("x") == 73)
    assert(Util.Int(2.5) == 2 and Util.Int(3.5) == 4 and Util.Int("7") == 7 and Util.Int(nil) == 0)
    assert(math.abs(Util.Float("3.14159") - 3.14) < 1e-6)
    assert(Util.Uid("player_12_345") == "345")
    assert(Util.FormatTimestampYMDHMSLosAngeles(0) == "12-31-1969     16:00:00")
    local r = Util.Random(1, 3)
    assert(r == 1 or r == 2)
    local f = Util.Random(0.5, 0.75)
    assert(f >= 0.5 and f <= 0.75)
  )");
}

TEST_F(UtilLuaTest, PathsFollowThePlatformProfile) {
  // The data folder is known only at run time, so it is handed to the script as a global. DataPath
  // is read like a field, whereas AppContentPath is called.
  state.SetGlobal("expected", DataPath());
  Run(R"(
    assert(Util.DataPath == expected, Util.DataPath)
    assert(Util.LuaCodePath == expected .. "lua/64/")
    assert(Util.AppContentPath():sub(1, 11) == "jar:file://")
    assert(Util.AppContentPath():sub(-9) == "!/assets/")
    assert(Util.CurrentPlatform() == "android" and Util.IsAndroidPlatform())
    assert(Util.NetAvailable and Util.IsWifi)
    assert(Util.getInfo("appVersion") == "1.0.0" and Util.getInfo("other") == "")
    assert(Util.GetParentDir("/no/such/dir", 1) == nil)
  )");
}

TEST_F(UtilLuaTest, PathsWithANulByteAndHugeLevelsAreRefused) {
  state.SetGlobal("folder", data.str());
  // The delimiter lua is needed because the script contains a bracket followed by a quote, which
  // would end a plain raw string. The level 2^31 - 1 still fits an int and climbs to the root;
  // 2^31 and -2^31 - 1 are the first values outside, next to NaN and infinity. The finds pass true
  // for plain text, since brackets and dots are pattern characters in Lua.
  Run(R"lua(
    assert(Util.GetParentDir(folder, 2^31 - 1) == "/")
    expect = "(a path must not contain a NUL byte)"
    for _, call in ipairs({
      function() return Util.GetParentDir(folder .. "\0/..", 0) end,
      function() return Util.GetFileText("/etc/hostname\0.txt") end,
      function() return Util.md5file("/etc/hostname\0.txt") end,
    }) do
      local ok, err = pcall(call)
      assert(not ok and err:find("bad argument #1 to 'Util.", 1, true) and err:find(expect, 1, true), tostring(err))
    end
    for _, lv in ipairs({0/0, 1/0, 2^31, -2^31 - 1}) do
      local ok, err = pcall(Util.GetParentDir, folder, lv)
      assert(not ok and err:find("bad argument #2 to 'Util.GetParentDir' (number out of range", 1, true), err)
    end
  )lua");
}

TEST_F(UtilLuaTest, Md5fileFailureIsAnErrorForTheScript) {
  // The C++ exception has to arrive as a Lua error that pcall can catch, with its message prefix
  // kept.
  Run(R"(
    local ok, err = pcall(Util.md5file, "/no/such/file")
    assert(not ok and tostring(err):find("md5file() fail, error:", 1, true), tostring(err))
  )");
}

TEST_F(UtilLuaTest, TreeLookupsAndConstants) {
  auto* root = engine::SceneObject::Create("root");
  auto* child = engine::SceneObject::Create("child");
  child->transform()->SetParent(root->transform());
  // Child takes an object or its transform. Peer searches from the parent, so the child finds
  // itself under its own name.
  Run(R"(
    local root = SceneObject.Find("root")
    assert(Util.Child(root, "child").name == "child")
    assert(Util.Child(root.transform, "child").name == "child")
    assert(Util.Child(root, "none") == nil)
    assert(Util.Peer(Util.Child(root, "child"), "child").name == "child")
    assert(AppConst.AppName == "Appcradle" and AppConst.ExtName == ".unity3d")
    assert(AppConst.TimerInterval == 1 and AppConst.LuaBundleMode == false)
    AppConst.UserId = "u1"
    assert(AppConst.UserId == "u1")
    assert(Util.CallMethod("Game", "OnInitOK") == nil)  -- no Lua manager registered here
    Util.ClearChild(root.transform)
  )");
  // The children are counted after a frame, so the check does not depend on their leaving at once.
  Step();
  EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST_F(UtilLuaTest, CopyTextReachesTheClipboardThroughTheBridge) {
  Run(R"(Util.CopyText("invite code 42"))");
  // The text is read back from the Android bridge, so the whole way from script to platform call
  // is covered.
  EXPECT_EQ(engine::AndroidBridge::clipboardText(), "invite code 42");
}
