// Popups and root panels that the data folder lacks come as whole bundles from
// the graphics server, through the download cache, in a later frame.
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "panel_fixture.h"
#include "shell/content/cache_manager.h"
#include "shell/net/vh_const.h"

using namespace engine;
using paneltest::BaseLayer;
using paneltest::Screen;
using shell::CacheManager;

namespace {

// Popups whose bundles are absent from the data folder are asked for from Lua and must arrive over
// real HTTP. An in-process server answers from `served`, and the graphics URL points at it. A test
// fills `served`, runs the script, then steps frames until the popup, a log line or an emptied
// download count shows the answer. The handler runs on the server's threads, so both maps are used
// under `mutex`.
class PanelDownloadTest : public paneltest::PanelTest {
 protected:
  PanelDownloadTest() {
    auto http = std::make_unique<httplib::Server>();
    http->Get("/g/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string name = req.matches[1].str();
      // Counted before the lookup, so a 404 is a request too: a failed download followed by a good
      // one gives 2.
      ++requests[name];
      auto it = served.find(name);
      if (it == served.end()) {
        res.status = 404;
        res.set_content("missing", "text/plain");
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server = std::make_unique<nettest::TestServer>(std::move(http));
    shell::VHServerUrls::Instance().graphicsURL = server->Url("/g/");
  }
  // The handler reaches `mutex` and both maps through `this`, so the server has to go while they
  // still exist.
  ~PanelDownloadTest() override { server.reset(); }

  void Serve(const std::string& file, const Prefabs& prefabs) {
    std::string bytes = Bundle(file, prefabs);
    std::lock_guard lock(mutex);
    served[file] = std::move(bytes);
  }
  int Requests(const std::string& file) {
    std::lock_guard lock(mutex);
    return requests[file];
  }
  std::string Url(const std::string& file) const { return server->Url("/g/" + file); }
  // Frames until `path` exists (real time for the server's answer).
  bool Arrives(const std::string& path) {
    return StepUntilReal([&] { return SceneObject::Find(path) != nullptr; }, 5, 1.f / 60.f, 20);
  }
  bool Logged(LogLevel level, const std::string& text) const {
    for (auto& e : log.entries())
      if (e.level == level && e.text == text) return true;
    return false;
  }

  std::mutex mutex;
  std::map<std::string, std::string> served;
  std::map<std::string, int> requests;
  std::unique_ptr<nettest::TestServer> server;
};

// Both calls name the same bundle. The first has to fetch it and the second finds it loaded, yet
// both must finish in a later frame and write the same log lines.
TEST_F(PanelDownloadTest, AMissingPopupOrRootPanelArrivesInALaterFrameUnderItsRoot) {
  struct Case {
    const char* call;
    const char* path;
    const char* parentName;
  };
  const Case cases[] = {
      {R"(pm:CreatePop("Mail", "MailPop", Made("func")))", "UI/PopContent/MailPop", "PopContent"},
      {R"(pm:CreateRootPanel("Mail", "MailPop", Made("func")))", "UI/ViewContent/MailPop", "ViewContent"},
  };
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  const std::string url = Url("mail.unity3d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    log.Clear();
    Run(R"(
      calls = {}
      Table("MailPop")
    )");
    Run(c.call);
    EXPECT_EQ(Tags(), "");  // not yet
    // A progress message that uses the Error level, so an Error line here is no sign of a failed
    // download.
    EXPECT_TRUE(Logged(LogLevel::Error, "HolderLoadSpriteFromAB url-->" + url + "--->MailPop")) << luatest::Joined(log);
    ASSERT_TRUE(Arrives(c.path)) << luatest::Joined(log);
    EXPECT_EQ(Tags(), std::string("Awake MailPop ") + c.parentName + ",func MailPop");
    EXPECT_TRUE(Logged(LogLevel::Error, "HolderLoadSpriteFromAB bak-->" + url + "--->MailPop"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "CreatePanel::>> MailPop MailPop"));
    SceneObject* pop = SceneObject::Find(c.path);
    Step();
    // The template asks for 800x600 at (30, 20), so the full 1920x1080 shows that a downloaded
    // popup is stretched as a local one is.
    EXPECT_EQ(ScreenRect(pop), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(panels->pendingDownloads(), 0u);
  }
  // Downloaded once, cached under the lower-case bundle file name; the
  // second time the loaded bundle served it without a request.
  EXPECT_EQ(Requests("mail.unity3d"), 1);
  std::lock_guard lock(mutex);
  std::ifstream cached(shell::Util::DataPath() + "Cache/mail.unity3d", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cached), {}), served["mail.unity3d"]);
}

// Screen puts the Buy button in field 0, where Awake looks for it, so the downloaded template's
// references must be resolved before Awake runs.
TEST_F(PanelDownloadTest, AButtonOfADownloadedPopupAnswersAPlayersClick) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Run(R"(
    MailPop = {}
    function MailPop.Awake(go)
      local buy = go:GetComponent("LuaFields"):GetObj(0).sceneObject
      go:GetComponent("LuaBehaviour"):AddClick(buy, function(b) note("clicked", b.name) pm:ClosePopup("MailPop") end)
    end
    pm:CreatePop("Mail", "MailPop")
  )");
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  ClickPath("UI/PopContent/MailPop/Buy");
  Run(R"(assert(tags() == "clicked Buy", tags()))");
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
  EXPECT_TRUE(log.Contains("~MailPop was destroy!"));
}

// The three spellings lower to mail.unity3d, so the later two asks join the download already
// running. One request serves all three, and the popups are made in the order they were asked for,
// the repeated MailPop included.
TEST_F(PanelDownloadTest, PopupsAskedFromOneBundleMeanwhileShareItsDownload) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Gift", Screen("Gift")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop", Made("first"))
    pm:CreatePop("mail", "Gift", Made("second"))
    pm:CreatePop("MAIL", "MailPop", Made("third"))
  )");
  EXPECT_EQ(panels->pendingDownloads(), 1u);
  // Waits for the count, since the two MailPops share one path and finding it would not tell
  // whether both are there.
  ASSERT_TRUE(StepUntilReal([&] { return panels->ParentPopChildCount() == 3; }, 5, 1.f / 60.f, 20))
      << luatest::Joined(log);
  Run(R"(assert(tags() == "first MailPop,second Gift,third MailPop", tags()))");
  EXPECT_EQ(Requests("mail.unity3d"), 1);
  EXPECT_EQ(ChildNames(Root("PopContent")), (std::vector<std::string>{"MailPop", "Gift", "MailPop"}));
}

// Each bundle in flight takes a cache key of its own: 0 for the first, then -1. The answers may
// come in either order, so both orders of notes are accepted.
TEST_F(PanelDownloadTest, PopupsOfTwoBundlesDownloadSideBySideAndNeitherIsLost) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Serve("shop.unity3d", {{"ShopRoot", Screen("ShopRoot")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop", Made("mail"))
    pm:CreateRootPanel("Shop", "ShopRoot", Made("shop"))
  )");
  EXPECT_EQ(panels->pendingDownloads(), 2u);
  EXPECT_TRUE(CacheManager::IsPending(CacheManager::ActionType::Bundle, 0));
  EXPECT_TRUE(CacheManager::IsPending(CacheManager::ActionType::Bundle, -1));
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  ASSERT_TRUE(Arrives("UI/ViewContent/ShopRoot")) << luatest::Joined(log);
  Run(R"(assert(tags() == "mail MailPop,shop ShopRoot" or tags() == "shop ShopRoot,mail MailPop", tags()))");
}

// Key 0 is already in use by a direct DownLoad call. The panel manager has to take a free key
// instead, so that both the popup and the other caller's bundle arrive.
TEST_F(PanelDownloadTest, AKeyTakenByAnotherCallerIsLeftToIt) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Serve("other.unity3d", {{"Other", Screen("Other")}});
  bool otherGot = false;
  CacheManager::GetCache()->DownLoad(0, Url("other.unity3d"), "other.unity3d",
                                     CacheManager::BundleCallback([&](auto bundle) { otherGot = bundle != nullptr; }));
  Run(R"(pm:CreatePop("Mail", "MailPop", Made("mail")))");
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  ASSERT_TRUE(StepUntilReal([&] { return otherGot; }, 5, 1.f / 60.f, 20));
}

// Nothing is served at first, so the server answers 404. Each waiting callback is kept as one Lua
// reference, hence the rise by 2. Failure has to drop both and forget the download, or the later
// ask would join one already finished.
TEST_F(PanelDownloadTest, AFailedDownloadMakesNothingReleasesItsCallbacksAndALaterAskTriesAgain) {
  const int before = LiveReferences();
  Run(R"(
    pm:CreatePop("Mail", "MailPop", Made("first"))
    pm:CreatePop("Mail", "MailPop", Made("joined"))
  )");
  EXPECT_EQ(LiveReferences(), before + 2);
  ASSERT_TRUE(StepUntilReal([&] { return log.ContainsSubstring("Error:"); }, 5, 1.f / 60.f, 20));
  // The error line can come before the manager has let go of the download, so one more frame runs
  // before its state is checked.
  Step();
  EXPECT_EQ(panels->pendingDownloads(), 0u);
  EXPECT_EQ(LiveReferences(), before);
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Run(R"(pm:CreatePop("Mail", "MailPop", Made("again")))");
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  Run(R"(assert(tags() == "again MailPop", tags()))");
  EXPECT_EQ(Requests("mail.unity3d"), 2);
}

// Here the download works but its bundle holds a different prefab. The arrival line is still
// logged, along with the reason, and the callback is dropped uncalled.
TEST_F(PanelDownloadTest, ABundleWithoutThePopupMakesNothing) {
  Serve("mail.unity3d", {{"Other", Screen("Other")}});
  Run(R"(pm:CreatePop("Mail", "MailPop", Made("func")))");
  ASSERT_TRUE(StepUntilReal([&] { return panels->pendingDownloads() == 0; }, 5, 1.f / 60.f, 20));
  EXPECT_TRUE(Logged(LogLevel::Error, "HolderLoadSpriteFromAB bak-->" + Url("mail.unity3d") + "--->MailPop"));
  EXPECT_TRUE(Logged(LogLevel::Error, "CreatePop: " + Url("mail.unity3d") + " holds no MailPop"));
  Run(R"(assert(tags() == "", tags()))");
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
}

TEST_F(PanelDownloadTest, NonAsciiCapitalsAreLowerCasedInTheBundleName) {
  // The literal is split after the escape because `b` and `e` are hex digits and would be read as
  // part of it.
  Serve(
      "\xc3\xbc"
      "berpop.unity3d",
      {{"UberPop", Screen("UberPop")}});                      // überpop
  // Ü is the bytes C3 9C and ü is C3 BC, so lowering A to Z alone would ask for a name the server
  // lacks. The raw string leaves the escapes for Lua to read.
  Run(R"(pm:CreatePop("\xc3\x9c" .. "BERPOP", "UberPop"))");  // ÜBERPOP
  ASSERT_TRUE(Arrives("UI/PopContent/UberPop")) << luatest::Joined(log);
}

TEST_F(PanelDownloadTest, BytesThatAreNoBundleMakeNothing) {
  {
    std::lock_guard lock(mutex);
    served["mail.unity3d"] = "not a zip archive";
  }
  Run(R"(pm:CreatePop("Mail", "MailPop", Made("func")))");
  ASSERT_TRUE(
      StepUntilReal([&] { return log.ContainsSubstring("Error:cannot load the asset bundle: "); }, 5, 1.f / 60.f, 20))
      << luatest::Joined(log);
  StepFrames(3);
  Run(R"(assert(tags() == "", tags()))");
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
}

// The parent is chosen on arrival, not when the popup is asked for. The base layer comes from the
// data folder and is in place at once, so it takes over the popup root while MailPop is still
// downloading.
TEST_F(PanelDownloadTest, ThePopupGoesUnderThePopupRootCurrentWhenItArrives) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  WriteBundle("persistentuilayer.unity3d", {{"PersistentUILayerPanel", BaseLayer()}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop")
    pm:CreateBaseLayer("PersistentUILayer")
  )");
  ASSERT_TRUE(Arrives("UI/ViewContent/PersistentUILayerPanel/PopContent/MailPop")) << luatest::Joined(log);
  EXPECT_EQ(Root("PopContent")->childCount(), 0);
}

// The first callback destroys its popup and opens another while Gift still waits for the same
// bundle. Notice is local and made inside that callback, so it is noted before Gift, and handing
// out the bundle must survive the re-entry.
TEST_F(PanelDownloadTest, FuncMayCloseItsPopupAndOpenAnotherWhileOthersWait) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Gift", Screen("Gift")}});
  WriteBundle("local.unity3d", {{"Notice", Screen("Notice")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop", function(go)
      note("first", go.name)
      Object.DestroyImmediate(go)
      pm:CreatePop("Local", "Notice", Made("opened"))
    end)
    pm:CreatePop("Mail", "Gift", Made("second"))
  )");
  ASSERT_TRUE(Arrives("UI/PopContent/Gift")) << luatest::Joined(log);
  Run(R"(assert(tags() == "first MailPop,opened Notice,second Gift", tags()))");
  EXPECT_EQ(ChildNames(Root("PopContent")), (std::vector<std::string>{"Notice", "Gift"}));
}

// The first callback destroys the manager while the second ask is waiting, so Gift must be
// dropped. MailPop stays in the scene. The later checks go through the scene and Lua, not through
// `panels`.
TEST_F(PanelDownloadTest, AManagerDestroyedByFuncLetsTheOthersGo) {
  Serve("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Gift", Screen("Gift")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop", function(go) note("first") Object.DestroyImmediate(pm) end)
    pm:CreatePop("Mail", "Gift", Made("second"))
  )");
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  StepFrames(3);
  Run(R"(assert(tags() == "first", tags()))");
  EXPECT_EQ(SceneObject::Find("UI/PopContent/Gift"), nullptr);
}

// The engine knows a bundle by the name in its index: one whose file is
// named otherwise still opens its popups again while it stays loaded.
TEST_F(PanelDownloadTest, ABundleWhoseIndexNameIsNotItsFileNameOpensAgain) {
  {
    // Built by hand, because Serve would use one name for both the index and the file.
    std::string bytes = Bundle("mail-index", {{"MailPop", Screen("MailPop")}});
    std::lock_guard lock(mutex);
    served["mail.unity3d"] = std::move(bytes);
  }
  Run(R"(pm:CreatePop("Mail", "MailPop", Made("first")))");
  ASSERT_TRUE(Arrives("UI/PopContent/MailPop")) << luatest::Joined(log);
  Run(R"(pm:ClosePopup("MailPop"))");
  Step();
  ASSERT_EQ(panels->ParentPopChildCount(), 0);
  Run(R"(
    pm:CreatePop("Mail", "MailPop", Made("second"))
    pm:CreatePop("Mail", "MailPop", Made("third"))
  )");
  EXPECT_EQ(panels->ParentPopChildCount(), 0);  // handed over in the next frame, as a download is
  Step();
  EXPECT_EQ(panels->ParentPopChildCount(), 2);
  Run(R"(assert(tags() == "first MailPop,second MailPop,third MailPop", tags()))");
  EXPECT_EQ(Requests("mail.unity3d"), 1);
  EXPECT_FALSE(log.ContainsSubstring("already loaded")) << luatest::Joined(log);
}

// Thousands of distinct missing bundles in one frame each get their own key.
TEST_F(PanelDownloadTest, ManyMissingBundlesInOneFrameEachGetAKey) {
  Run(R"(for i = 1, 3000 do pm:CreatePop("Missing" .. i, "Pop") end)");
  EXPECT_EQ(panels->pendingDownloads(), 3000u);
  // Keys count down from 0, so the 3000th is -2999.
  EXPECT_TRUE(CacheManager::IsPending(CacheManager::ActionType::Bundle, -2999));
}

// Joined to the cache folder, `../outside` would name a file above it, so the name is refused
// before a download starts and no request goes out.
TEST_F(PanelDownloadTest, ABundleNameThatWouldLeaveTheCacheIsRefused) {
  log.Clear();
  Run(R"(pm:CreatePop("../outside", "MailPop", Made("func")))");
  EXPECT_TRUE(log.ContainsSubstring("refused bundle name")) << luatest::Joined(log);
  bool refused = false;
  for (auto& t : log.texts()) refused = refused || t.rfind("CreatePop: ", 0) == 0;
  EXPECT_TRUE(refused) << luatest::Joined(log);
  EXPECT_EQ(panels->pendingDownloads(), 0u);
  StepFrames(3);
  EXPECT_EQ(Requests("../outside.unity3d"), 0);
}

}  // namespace
