// The script face: VHConst, VHServerUrls, BridgeProject and the envelope
// operations of WebRequestManager, called from Lua snippets.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/device/preferences.h"
#include "engine/scene_object.h"
#include "framework/framework_lua.h"
#include "identity_fixture.h"
#include "lua/engine_view/engine_view.h"
#include "lua/lua_test.h"
#include "shell/bindings.h"
#include "shell/install.h"
#include "shell/net/web_request/web_request_manager.h"

using shell::VHConst;
using shell::VHServerUrls;
using shell::WebRequestManager;

namespace {

class NetIdentityLuaTest : public identitytest::IdentityTest {
 protected:
  NetIdentityLuaTest() {
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(lua);
    framework::BindFramework(lua);
    shell::BindNetIdentity(lua);
    shell::BindWebRequestManager(lua);
    lua.DoString(luatest::kHelpers, "helpers");
    manager = engine::SceneObject::Create("GameManager")->AddComponent<WebRequestManager>();
    lua.SetGlobal("mgr", manager);
  }

  // A failed script ends this helper alone, as ASSERT returns from the function it stands in; the
  // test goes on. The captured log is added to the failure message.
  void Run(std::string_view code) { ASSERT_TRUE(lua.DoString(code, "test")) << luatest::Joined(log); }

  WebRequestManager* manager = nullptr;
  lua::State lua;  // after the log capture of the fixture: closes first
};

}  // namespace

TEST_F(NetIdentityLuaTest, VHConstReadsAndTheReleaseRule) {
  // The shared settings make a release build, so assigning the qa address is accepted without an
  // error but reads back as the production one. The three secrets read as nil instead of raising
  // an error, while writing a build switch does raise one.
  Run(R"lua(
    assert(VHConst.IS_DEVELOP == false)
    assert(VHConst.WITH_SERVERLIST == "false" and VHConst.MENU_WITH_SERVER == "true")
    assert(VHConst.TIMESTAMP == "1766400000")
    assert(VHConst.SERVER_URL == "https://127.0.0.1:9/vesperhold")
    assert(VHConst.RES_URL == "https://127.0.0.1:9/vesperhold/graphics/")
    assert(VHConst.SERVER_URLS.qa == "https://127.0.0.1:9/qa/vesperhold")
    assert(VHConst.SERVER_URLS.ann == "https://127.0.0.1:9/ann/vesperhold")
    assert(VHConst.SERVER_SUB_URL == "/vesperhold" and VHConst.SERVER_SUB_URL2 == "/responder_ios.php")
    assert(VHConst.TIME_OUT == 20 and VHConst.AssetCacheDir == "Cache")
    VHConst.SERVER_URL = VHConst.SERVER_URLS.qa
    assert(VHConst.SERVER_URL == "https://127.0.0.1:9/vesperhold")   -- a release build stays on prod
    assert(VHConst.SERVER_ASSET_URL == "https://127.0.0.1:9/graphics/unityasset/android/")
    VHConst.CUSTOM_DVID = "from a script"
    -- Build switches and secrets are not the scripts' to change or read.
    expect_error(function() VHConst.IS_DEVELOP = true end, "read-only")
    expect_error(function() VHConst.WITH_SERVERLIST = "true" end, "read-only")
    assert(VHConst.KEYCHAIN_KEY == nil and VHConst.SERVER_SALT == nil and VHConst.TRANSACTION_BODY_HASH_SALT == nil)
  )lua");
  EXPECT_EQ(VHConst::CUSTOM_DVID, "from a script");
}

TEST_F(NetIdentityLuaTest, DeveloperBuildServerChoiceFromAScript) {
  Configure({"build.WITH_SERVERLIST=true"});
  // The asset address follows the chosen server. After the refused http address the url reads as
  // production, so the failed assignment also drops the earlier dee choice.
  Run(R"lua(
    VHConst.SERVER_URL = VHConst.SERVER_URLS.dee
    assert(VHConst.SERVER_URL == "https://127.0.0.1:9/dee/vesperhold")
    assert(VHConst.SERVER_ASSET_URL == "https://127.0.0.1:9/dee/vesperhold/graphics/unityasset/android/")
    expect_error(function() VHConst.SERVER_URL = "http://127.0.0.1:9/x" end, "must be an https address")
    assert(VHConst.SERVER_URL == "https://127.0.0.1:9/vesperhold")
  )lua");
}

TEST_F(NetIdentityLuaTest, LoginReceivedFromAScript) {
  // A nil result changes nothing. With a table the addresses are taken over one by one: the second
  // table has server_data_url, so mainURL changes before the missing akamai_server_url raises the
  // error, and graphicsURL keeps its old value. An extra key such as `user` causes no error.
  Run(R"lua(
    local urls = VHServerUrls.Instance
    assert(urls.mainURL == "https://127.0.0.1:9/vesperhold/responder_ios.php")
    assert(urls.graphicsURL == "https://127.0.0.1:9/vesperhold/graphics/")
    assert(urls.particlesURL == "https://127.0.0.1:9/vesperhold/graphics/particles/")
    urls:loginReceived(nil)
    assert(urls.mainURL == "https://127.0.0.1:9/vesperhold/responder_ios.php")
    urls:loginReceived({ server_data_url = "https://data.test/vh", akamai_server_url = "https://img.test/g/",
                         particles_url = "https://fx.test/p/", user = 42 })
    assert(VHServerUrls.Instance.mainURL == "https://data.test/vh/responder_ios.php")
    assert(VHServerUrls.Instance.graphicsURL == "https://img.test/g/")
    assert(VHServerUrls.Instance.particlesURL == "https://fx.test/p/")
    expect_message(function() urls:loginReceived({ server_data_url = "https://other.test/vh" }) end,
                   "login result has no key 'akamai_server_url'")
    assert(urls.mainURL == "https://other.test/vh/responder_ios.php")
    assert(urls.graphicsURL == "https://img.test/g/")
    expect_error(function() urls.mainURL = "http://evil.test" end, "read-only")
  )lua");
  EXPECT_EQ(VHServerUrls::Instance().mainURL, "https://other.test/vh/responder_ios.php");
}

TEST_F(NetIdentityLuaTest, EnvelopeOperationsAreInstanceMethods) {
  Configure({"build.WITH_SERVERLIST=true"});
  // Has to follow Configure, which resets VHConst and would drop the value. With the identifier
  // fixed here, the start of the query string can be predicted.
  VHConst::CUSTOM_DVID = "custom-dvid";
  // After UpdateServerSeed(100) the query carries 99, and with a time delta of 0 it is back at
  // 801676800. 2^31 is one above the largest 32-bit signed integer. In the form text the piece
  // without a name is skipped, "+" becomes a space and "%2b" a plus; the closing "&" of
  // "action=login&" leaves an empty second piece, which has no '=' and raises the error.
  Run(R"lua(
    assert(mgr:StringEscapeURL("a b+c/d") == "a%20b%2bc%2fd")
    assert(mgr:Sha1Signature("abc") == "a9993e364706816aba3e25717850c26c9cd0d89d")
    assert(mgr:SaltedHashForPostBody("action=login") == "8a15be14a41d230fad49c72c50bcdee578d3bf37")
    assert(mgr:SaltedPostBodyClearText("x") == "1.0.0ts5ltxtest-body-salt-ab ")
    assert(mgr:DeviceHash("custom-dvid", "Pixel 7") == "9968b62c16d36f29f706a8e3ae4d44b7")
    assert(mgr:getDeviceModelIdentifier() == "Pixel 7")
    local ad = mgr:getAdTrackingData()
    assert(ad.adId == "53DC95CF-83F3-A8F9-A4F2-9EAC3F290139" and ad.adEnabled == "N")

    local q = mgr:QueryString()
    assert(q:find("^dvId=custom%-dvid&isHD=1&ver=1%.0%.0&"), q)
    assert(q:find("&seed=801676800&cnt_timeouts=0&cnt_requests=0&gcHash=$"), q)

    mgr:UpdateServerSeed(100)
    assert(mgr:QueryString():find("&seed=99&", 1, true))
    assert(type(mgr.serverTimeDelta) == "number")
    mgr.serverTimeDelta = 0
    assert(mgr:QueryString():find("&seed=801676800&", 1, true))
    expect_error(function() mgr:UpdateServerSeed(2^31) end, "out of range")

    local fields = mgr:GetFormData("a=1&=skip&b=x+y%2b")
    assert(#fields == 2 and fields[1].name == "a" and fields[1].value == "1")
    assert(fields[2].name == "b" and fields[2].value == "x y+")
    assert(#WebRequestManager.GetFormData("a=") == 1)
    expect_message(function() mgr:GetFormData("action=login&") end,
                   "GetFormData: piece 2 of the request body has no '=' (name=value expected)")

    assert(mgr.kNewAdId == "shouldIgnoreAdId" and WebRequestManager.kNewAdId == "shouldIgnoreAdId")
    assert(mgr.kNewKeychain == "shouldCreateNewKeychain")
  )lua");
}

TEST_F(NetIdentityLuaTest, LanguageFromAScript) {
  Configure({"device.system_language=German"});
  // The first GetCurLanguge call works out "de" and stores it in CurLanguage; a value stored by
  // the script then wins over the device language.
  Run(R"lua(
    assert(mgr.CurLanguage == nil)
    assert(mgr:GetCurLanguge() == "de")
    assert(mgr.CurLanguage == "de")
    mgr.CurLanguage = "it"
    assert(mgr:GetCurLanguge() == "it")
    mgr.CurLanguage = nil
  )lua");
  // The script above has cleared the stored language, so the next call works it out again, and now
  // the preference outweighs the German device.
  engine::Preferences::SetString("forceEnglish", "1");
  Run(R"lua(assert(mgr:GetCurLanguge() == "en"))lua");
}

TEST_F(NetIdentityLuaTest, IdentifierFailureReachesTheScript) {
  Run(R"lua(
    local id = BridgeProject.GetDvId()
    assert(#id == 32 and id:find("^[0-9a-f]+$"))
    assert(BridgeProject.GetDvId() == id)
    assert(BridgeProject.GetAdId() == "53DC95CF-83F3-A8F9-A4F2-9EAC3F290139")
    assert(BridgeProject.GetAdEnabled() == false)
    assert(BridgeProject.GetAndroidID() == "9774d56d682e549c")
  )lua");
  { std::ofstream(IdentifierFile()) << "bm90IGEgY2lwaGVydGV4dA=="; }
  Run(R"lua(
    assert(BridgeProject.GetDvId() == nil)
    expect_error(function() mgr:QueryString() end, "the client identifier file does not decipher")
    -- Starting over is the game's explicit choice.
    local fresh = BridgeProject.NewAndroidDvID()
    assert(BridgeProject.GetDvId() == fresh)
    assert(mgr:QueryString():find("dvId=" .. fresh .. "&", 1, true))
  )lua");
}
