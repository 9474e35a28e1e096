// Panels, the base layer, the single layer and popups from bundles in the data
// folder, as the scripts open and close them.
#include "engine/log.h"
#include "panel_fixture.h"

using namespace engine;
using paneltest::BaseLayer;
using paneltest::Screen;

namespace {

// Bundles written to the data folder are opened and closed through the panel manager's Lua calls,
// and the tests read back the hierarchy, the log and the notes left by callbacks. A local bundle
// is opened within the call, so the callback's note is there as soon as Run returns. A closed
// object can stay a child until the frame ends, and rectangles settle in a frame too, so a Step
// comes before such checks.
class PanelManagerTest : public paneltest::PanelTest {
 protected:
  bool Warned(const std::string& text) const {
    for (auto& e : log.entries())
      if (e.level == LogLevel::Warning && e.text == text) return true;
    return false;
  }
  // CreateLayer needs the LayerContent root this brings, and popups opened afterwards go under its
  // own PopContent. A failed ASSERT leaves this helper alone, not the test that called it.
  void OpenBaseLayer() {
    WriteBundle("persistentuilayer.unity3d", {{"PersistentUILayerPanel", BaseLayer()}});
    Run(R"(pm:CreateBaseLayer("PersistentUILayer"))");
    ASSERT_NE(SceneObject::Find("UI/ViewContent/PersistentUILayerPanel"), nullptr) << luatest::Joined(log);
  }
};

// "Shop" gives both names: the file shop.unity3d in lower case, and the prefab ShopPanel with the
// suffix added. The instance is under the view root before Awake runs. Its layer 5 and position
// (30, 20) from the template are reset, while its size of 800x600 is kept.
TEST_F(PanelManagerTest, APanelComesFromTheLowerCasedBundleUnderTheViewRootWithItsOwnLayout) {
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  log.Clear();
  Run(R"(
    Table("ShopPanel")
    pm:CreatePanel("Shop", Made("func"))
    assert(tags() == "Awake ShopPanel ViewContent,func ShopPanel", tags())
  )");
  SceneObject* shop = SceneObject::Find("UI/ViewContent/ShopPanel");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->layer, 0);  // "Default", whatever the template said
  EXPECT_EQ(shop->transform()->localScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(shop->uiRect()->anchoredPosition(), (Vector2{0, 0}));
  // A panel keeps the template's size: it is not stretched over its parent.
  Step();
  const Rect r = ScreenRect(shop);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  // Centred on the canvas: (1920 - 800) / 2 = 560.
  EXPECT_EQ(r.x, 560);
  EXPECT_TRUE(Warned("CreatePanel::>> Shop ShopPanel (SceneObject)")) << luatest::Joined(log);
  EXPECT_EQ(log.Count("CreatePanel::>> Shop ShopPanel (SceneObject)"), 1u);
  // "Start" before the panel's first frame, once.
  StepFrames(2);
  Run(R"(assert(tags() == "Awake ShopPanel ViewContent,func ShopPanel,Start ShopPanel 0", tags()))");
}

// The check for an open panel looks for a child called Shop, while the instances are called
// ShopPanel, so it lets a second one through. Where a child does bear the bare name, the call
// makes nothing and leaves the callback uncalled.
TEST_F(PanelManagerTest, TheGuardLooksForTheBareNameSoASecondPanelIsMade) {
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  Run(R"(
    pm:CreatePanel("Shop")
    pm:CreatePanel("Shop", Made("again"))
    assert(tags() == "again ShopPanel", tags())
  )");
  EXPECT_EQ(ChildNames(Root("ViewContent")), (std::vector<std::string>{"ShopPanel", "ShopPanel"}));
  // A child named exactly like the bare name stops it.
  SceneObject* bare = SceneObject::Create("Shop", true);
  bare->transform()->SetParent(Root("ViewContent"), false);
  Run(R"(pm:CreatePanel("Shop", Made("third")))");
  EXPECT_EQ(ChildNames(Root("ViewContent")), (std::vector<std::string>{"ShopPanel", "ShopPanel", "Shop"}));
  Run(R"(assert(tags() == "again ShopPanel", tags()))");
}

// Awake notes the field count, the first key, the button's parent and the second key, which shows
// that the template's references are resolved by then. The LuaBehaviour is attached as well, so a
// click handler can be added in Awake.
TEST_F(PanelManagerTest, AwakeSeesTheTemplatesLuaFieldsAndWiresAButtonThatAPlayerClicks) {
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  Run(R"(
    ShopPanel = {}
    function ShopPanel.Awake(go)
      local f = go:GetComponent("LuaFields")
      note("Awake", f.Length, f:GetKey(0), f:GetObj(0).transform.parent.name, f:GetKey(1))
      local buy = f:GetObj(0)
      go:GetComponent("LuaBehaviour"):AddClick(buy.sceneObject, function(b) note("buy", b.name) end)
    end
    pm:CreatePanel("Shop", function(go) note("func", go:GetComponent("LuaBehaviour") ~= nil) end)
  )");
  ClickPath("UI/ViewContent/ShopPanel/Buy");
  Run(R"(assert(tags() == "Awake 2 buy ShopPanel Title,func true,buy Buy", tags()))");
}

// The calls differ in root and log text: a layer logs its short name and the object, a popup or
// root panel logs the asset name twice. With the base layer open, MailPop's parent is that layer's
// PopContent, which has the same name as the tagged root.
TEST_F(PanelManagerTest, AwakeRunsBeforeFuncForEveryKind) {
  OpenBaseLayer();
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Notice", Screen("Notice")}});
  struct Case {
    const char* call;
    const char* expected;
    const char* log;
  };
  const Case cases[] = {
      {R"(pm:CreateLayer("Hall", Made("func")))", "Awake HallPanel LayerContent,func HallPanel",
       "CreatePanel::>> Hall HallPanel (SceneObject)"},
      {R"(pm:CreatePop("Mail", "MailPop", Made("func")))", "Awake MailPop PopContent,func MailPop",
       "CreatePanel::>> MailPop MailPop"},
      {R"(pm:CreateRootPanel("Mail", "Notice", Made("func")))", "Awake Notice ViewContent,func Notice",
       "CreatePanel::>> Notice Notice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    log.Clear();
    Run(R"(
      calls = {}
      for _, n in ipairs({"HallPanel", "MailPop", "Notice"}) do Table(n) end
    )");
    Run(c.call);
    EXPECT_EQ(Tags(), c.expected);
    EXPECT_TRUE(Warned(c.log)) << luatest::Joined(log);
  }
}

// The templates are 800x600 and off centre, so a full-screen rectangle has to come from
// stretching. Anchors from (0, 0) to (1, 1) also make it follow later changes of the parent's
// size.
TEST_F(PanelManagerTest, EverythingButAPanelCoversItsParentExactly) {
  OpenBaseLayer();
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Notice", Screen("Notice")}});
  Run(R"(
    pm:CreateLayer("Hall")
    pm:CreatePop("Mail", "MailPop")
    pm:CreateRootPanel("Mail", "Notice")
  )");
  Step();
  const Rect screen{0, 0, 1920, 1080};
  for (const char* path :
       {"UI/ViewContent/PersistentUILayerPanel", "UI/ViewContent/PersistentUILayerPanel/LayerContent/HallPanel",
        "UI/ViewContent/PersistentUILayerPanel/PopContent/MailPop", "UI/ViewContent/Notice"}) {
    SCOPED_TRACE(path);
    SceneObject* go = SceneObject::Find(path);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(ScreenRect(go), screen);
    EXPECT_EQ(go->uiRect()->anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(go->uiRect()->anchorMax(), (Vector2{1, 1}));
  }
}

TEST_F(PanelManagerTest, FullParentEdgeStretchesWhateverTheAnchorsAndPivotWere) {
  SceneObject* box = MakeBox(Root("ViewContent")->sceneObject(), "Box", 10, 20, 30, 40);
  box->uiRect()->SetPivot({0, 1});
  // Both anchors lie at x = 0.7, so the box starts with a fixed width beside an off-centre line.
  // With the pivot in a corner too, an offset left over from before would show in the final
  // rectangle.
  box->uiRect()->SetAnchorMin({0.7f, 0.2f});
  box->uiRect()->SetAnchorMax({0.7f, 0.9f});
  Run(R"(pm:FullParentEdge(SceneObject.Find("Box")))");
  Step();
  EXPECT_EQ(ScreenRect(box), (Rect{0, 0, 1920, 1080}));
  log.Clear();
  SceneObject::Create("Plain");  // no UI rectangle
  Run(R"(
    pm:FullParentEdge(SceneObject.Find("Plain"))
    pm:FullParentEdge(nil)
  )");
  // One line for two calls: an object without a UI rectangle is reported, nil is passed over
  // silently.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"FullParentEdge: Plain has no UiRect"}));
}

// "Nothere" has no bundle file and "Empty" has one without EmptyPanel; both end with no callback.
// The base layer is opened first so that CreateLayer gets as far as the bundle instead of
// reporting a missing layer root, and a failed CreateBaseLayer leaves it standing.
TEST_F(PanelManagerTest, AMissingTemplateOrBundleMakesNothingAndLogsNothing) {
  OpenBaseLayer();
  WriteBundle("empty.unity3d", {{"Other", Screen("Other")}});
  log.Clear();
  Run(R"(
    calls = {}
    for _, name in ipairs({"Nothere", "Empty"}) do
      pm:CreatePanel(name, Made("func"))
      pm:CreateBaseLayer(name, Made("func"))
      pm:CreateLayer(name, Made("func"))
    end
    assert(tags() == "", tags())
  )");
  EXPECT_TRUE(log.texts().empty()) << luatest::Joined(log);
  EXPECT_EQ(ChildNames(Root("ViewContent")), (std::vector<std::string>{"PersistentUILayerPanel"}));
}

// The switch falls between Awake and the callback. Awake still finds the tagged PopContent as the
// popup root; the callback finds the new layer's roots and a count of 0, because the count now
// looks at the new, empty PopContent. The popups under the old root are destroyed.
TEST_F(PanelManagerTest, ABaseLayerTakesOverThePopupRootAndClearsTheOldOne) {
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Gift", Screen("Gift")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop")
    pm:CreatePop("Mail", "Gift")
    assert(pm:ParentPopChildCount() == 2)
    assert(pm.parentPop == SceneObject.Find("UI/PopContent").transform)
    assert(pm.parentLayer == nil)
  )");
  WriteBundle("persistentuilayer.unity3d", {{"PersistentUILayerPanel", BaseLayer()}});
  Run(R"(
    PersistentUILayerPanel = {Awake = function(go) note("Awake", pm.parentPop.name, pm.parentPop.transform.parent.name) end}
    pm:CreateBaseLayer("PersistentUILayer", function(go)
      note("func", pm.parentPop.transform.parent.name, pm.parentLayer.transform.parent.name, pm:ParentPopChildCount())
    end)
    -- Awake saw the tagged root still; func the layer's own roots.
    assert(tags() == "Awake PopContent UI,func PersistentUILayerPanel PersistentUILayerPanel 0", tags())
  )");
  Step();
  EXPECT_TRUE(ChildNames(Root("PopContent")).empty());
  EXPECT_EQ(Root("PopContent")->childCount(), 0);
  Run(R"(
    pm:CreatePop("Mail", "MailPop")
    assert(pm:ParentPopChildCount() == 1)
  )");
  EXPECT_NE(SceneObject::Find("UI/ViewContent/PersistentUILayerPanel/PopContent/MailPop"), nullptr);
}

// The old layer is still there while the callback runs, so a script can read both `curLayer` and
// `oldLayer`. It is gone after the frame, leaving one child.
TEST_F(PanelManagerTest, OneLayerAtATime) {
  OpenBaseLayer();
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("arena.unity3d", {{"ArenaPanel", Screen("ArenaPanel")}});
  Run(R"(
    pm:CreateLayer("Hall")
    local hall = pm.curLayer
    pm:CreateLayer("Arena", function(go) note("func", pm.curLayer.name, pm.oldLayer.name) end)
    assert(tags() == "func ArenaPanel HallPanel", tags())
  )");
  Step();
  Transform* layers = SceneObject::Find("UI/ViewContent/PersistentUILayerPanel/LayerContent")->transform();
  EXPECT_EQ(ChildNames(layers), (std::vector<std::string>{"ArenaPanel"}));
  EXPECT_EQ(layers->childCount(), 1);
  EXPECT_EQ(panels->curLayer.Get(), SceneObject::Find("ArenaPanel"));
}

// Arena's callback opens Club before the outer CreateLayer has returned. When the outer call goes
// on, the current layer is already Club, so it must neither put Arena back nor close Club as a
// leftover.
TEST_F(PanelManagerTest, ALayerOpenedFromTheCallbackOfAnotherIsTheOneThatStays) {
  OpenBaseLayer();
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("arena.unity3d", {{"ArenaPanel", Screen("ArenaPanel")}});
  WriteBundle("club.unity3d", {{"ClubPanel", Screen("ClubPanel")}});
  Run(R"(
    pm:CreateLayer("Hall")
    pm:CreateLayer("Arena", function(go) pm:CreateLayer("Club") end)
  )");
  Step();
  Transform* layers = SceneObject::Find("UI/ViewContent/PersistentUILayerPanel/LayerContent")->transform();
  EXPECT_EQ(ChildNames(layers), (std::vector<std::string>{"ClubPanel"}));
  EXPECT_EQ(panels->curLayer.Get(), SceneObject::Find("ClubPanel"));
}

// The layer root is checked before the bundle is read, so the refusal costs no loading and leaves
// one log line.
TEST_F(PanelManagerTest, ALayerBeforeAnyBaseLayerHasNowhereToGo) {
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  log.Clear();
  Run(R"(
    Table("HallPanel")
    pm:CreateLayer("Hall", Made("func"))
    assert(tags() == "" and pm.curLayer == nil, tags())
  )");
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"CreateLayer: no layer root for HallPanel; create the base layer first"}));
  EXPECT_EQ(SceneObject::Find("HallPanel"), nullptr);
  EXPECT_FALSE(resources->IsLoaded("hall"));  // not even read
}

TEST_F(PanelManagerTest, ASecondPopupOfTheSameNameIsASecondInstance) {
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Run(R"(
    pm:CreatePop("Mail", "MailPop", Made("first"))
    pm:CreatePop("Mail", "MailPop", Made("second"))
    assert(tags() == "first MailPop,second MailPop", tags())
    assert(pm:ParentPopChildCount() == 2)
  )");
}

// With n popups whose names contain the given one, the result is the bare name for n up to 1, and
// the name followed by n - 1 beyond that: Mail, Mail1 and BigMailBox make n = 3, so Mail2. The
// match is anywhere in the name, which is why BigMailBox counts.
TEST_F(PanelManagerTest, ModifyPopNameCountsPopupsWhoseNamesContainTheName) {
  struct Case {
    std::vector<std::string> open;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "Mail", "Mail"},
      {{"Mail"}, "Mail", "Mail"},
      {{"Mail", "Mail1"}, "Mail", "Mail1"},
      {{"Mail", "Mail1", "BigMailBox"}, "Mail", "Mail2"},
      {{"mail", "MAIL", "Mai"}, "Mail", "Mail"},  // case-sensitive
  };
  for (const Case& c : cases) {
    Transform* pop = Root("PopContent");
    for (Transform* child : pop->children()) Object::DestroyImmediate(child->sceneObject());
    for (const std::string& n : c.open) SceneObject::Create(n, true)->transform()->SetParent(pop, false);
    Run("got = pm:ModifyPopName('" + std::string(c.name) + "')");
    EXPECT_EQ(state().GetGlobal("got").string(), c.expected) << c.name << " among " << c.open.size();
  }
}

// Each close looks under its own root. In the first script HallPanel sits under LayerContent, so
// ClosePanel misses it, and Notice is a root panel, so ClosePopup misses it too. The second script
// uses the matching calls, and Gift is left for ClearParentPop.
TEST_F(PanelManagerTest, ClosingDestroysOnlyWhatIsOpenUnderItsRoot) {
  OpenBaseLayer();
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}, {"Notice", Screen("Notice")}, {"Gift", Screen("Gift")}});
  Run(R"(
    pm:CreatePanel("Shop")
    pm:CreateLayer("Hall")
    pm:CreatePop("Mail", "MailPop")
    pm:CreatePop("Mail", "Gift")
    pm:CreateRootPanel("Mail", "Notice")
    -- not open, or under another root: nothing
    pm:ClosePanel("Hall")
    pm:ClosePopup("Notice")
    pm:CloseRootPanel("MailPop")
    pm:CloseLayer("Shop")
    pm:ClosePanel("Nothere")
  )");
  Step();
  EXPECT_EQ(ChildNames(Root("ViewContent")),
            (std::vector<std::string>{"PersistentUILayerPanel", "ShopPanel", "Notice"}));
  Run(R"(
    pm:ClosePanel("Shop")
    pm:CloseLayer("Hall")
    pm:ClosePopup("MailPop")
    pm:CloseRootPanel("Notice")
  )");
  Step();
  EXPECT_EQ(ChildNames(Root("ViewContent")), (std::vector<std::string>{"PersistentUILayerPanel"}));
  Transform* base = SceneObject::Find("UI/ViewContent/PersistentUILayerPanel")->transform();
  EXPECT_EQ(base->Find("LayerContent")->childCount(), 0);
  EXPECT_EQ(ChildNames(base->Find("PopContent")), (std::vector<std::string>{"Gift"}));
  EXPECT_TRUE(log.Contains("~HallPanel was destroy!"));
  Run(R"(
    pm:ClearParentPop()
    assert(pm:ParentPopChildCount() == 1)  -- gone after the frame
  )");
  Step();
  Run(R"(assert(pm:ParentPopChildCount() == 0))");
}

// A close in the frame takes the one still open: what an earlier close of
// the same frame left for the end of it no longer counts.
TEST_F(PanelManagerTest, ASecondCloseInOneFrameTakesTheOneStillOpen) {
  WriteBundle("demo.unity3d", {{"DemoPanel", Screen("DemoPanel")}});
  WriteBundle("mail.unity3d", {{"P", Screen("P")}});
  struct Case {
    const char* what;
    const char* script;
    const char* root;
  };
  // In the first case the old DemoPanel can still be a child when the second close runs. A search
  // that took the first match would pick it again and leave the new panel open. In the popup case
  // two instances are open, and each close has to take a different one.
  const Case cases[] = {
      {"close, open, close", R"(pm:ClosePanel("Demo"); pm:CreatePanel("Demo"); pm:ClosePanel("Demo"))", "ViewContent"},
      {"many pairs", R"(pm:ClosePanel("Demo"); for i = 1, 200 do pm:CreatePanel("Demo"); pm:ClosePanel("Demo") end)",
       "ViewContent"},
      {"two popups", R"(pm:CreatePop("Mail", "P"); pm:ClosePopup("P"); pm:ClosePopup("P"))", "PopContent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(R"(pm:CreatePanel("Demo"); pm:CreatePop("Mail", "P"))");
    Step();
    Run(c.script);
    Step();
    EXPECT_EQ(ChildNames(Root(c.root)), std::vector<std::string>{});
    // A case deals with one of the two roots, so the other's leftover is closed here before the
    // next round.
    Run(R"(pm:ClosePanel("Demo"); pm:ClosePopup("P"))");
    Step();
  }
}

// CreateLayer works under this base layer through the root the manager took from it, while
// CloseLayer looks for PersistentUILayerPanel. Under a base layer of another name HallPanel
// therefore stays.
TEST_F(PanelManagerTest, CloseLayerNeedsTheBaseLayerByItsName) {
  WriteBundle("otherbase.unity3d", {{"OtherBasePanel", BaseLayer("OtherBasePanel")}});
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  Run(R"(
    pm:CreateBaseLayer("OtherBase")
    pm:CreateLayer("Hall")
    pm:CloseLayer("Hall")
  )");
  Step();
  EXPECT_NE(SceneObject::Find("UI/ViewContent/OtherBasePanel/LayerContent/HallPanel"), nullptr);
}

// After a callback the manager can't count on the instance being alive. The log line is still
// written, `curLayer` reads as nil, and HallPanel is closed even though its replacement is gone.
TEST_F(PanelManagerTest, FuncMayDestroyThePanelItWasJustGiven) {
  OpenBaseLayer();
  WriteBundle("hall.unity3d", {{"HallPanel", Screen("HallPanel")}});
  WriteBundle("arena.unity3d", {{"ArenaPanel", Screen("ArenaPanel")}});
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  log.Clear();
  Run(R"(
    pm:CreatePop("Mail", "MailPop", function(go) Object.DestroyImmediate(go) end)
    pm:CreateLayer("Hall")
    pm:CreateLayer("Arena", function(go) Object.DestroyImmediate(go) end)
    assert(pm.curLayer == nil)
  )");
  EXPECT_TRUE(Warned("CreatePanel::>> MailPop MailPop"));
  EXPECT_TRUE(Warned("CreatePanel::>> Arena ArenaPanel (SceneObject)"));
  Step();
  // The old layer went too: a layer replaced is closed whatever became of the new one.
  EXPECT_EQ(SceneObject::Find("UI/ViewContent/PersistentUILayerPanel/LayerContent")->transform()->childCount(), 0);
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
}

// Awake runs before the callback, so the instance can be dead by then. The callback is skipped
// rather than given a destroyed object, and the log line is written all the same.
TEST_F(PanelManagerTest, AwakeMayDestroyTheInstanceBeforeFuncSeesIt) {
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  log.Clear();
  Run(R"(
    MailPop = {Awake = function(go) Object.DestroyImmediate(go) end}
    pm:CreatePop("Mail", "MailPop", Made("func"))
    assert(tags() == "", tags())
  )");
  EXPECT_TRUE(Warned("CreatePanel::>> MailPop MailPop"));
  EXPECT_EQ(panels->ParentPopChildCount(), 0);
}

// Destroying UI takes both tagged roots along. Each create call reports the tag it missed and for
// what; closing, clearing and counting pass over a missing root in silence, and ModifyPopName
// gives the name back unchanged.
TEST_F(PanelManagerTest, WithoutTheTaggedRootsNothingIsMadeAndEachCreationSaysWhy) {
  Object::DestroyImmediate(SceneObject::Find("UI"));
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  log.Clear();
  Run(R"(
    pm:CreatePanel("Shop", Made("func"))
    pm:CreatePop("Mail", "MailPop", Made("func"))
    pm:CreateRootPanel("Mail", "MailPop", Made("func"))
    pm:ClosePanel("Shop")
    pm:ClearParentPop()
    assert(pm:ParentPopChildCount() == 0 and pm:ModifyPopName("MailPop") == "MailPop")
    assert(tags() == "", tags())
  )");
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"CreatePanel: no scene object tagged \"ViewContent\" for Shop",
                                      "CreatePop: no scene object tagged \"PopContent\" for MailPop",
                                      "CreateRootPanel: no scene object tagged \"ViewContent\" for MailPop"}));
}

// The base layer is itself a child of the view root with the Panel suffix, so ClosePanel removes
// it. Its PopContent goes with it, and the manager falls back to the tagged root.
TEST_F(PanelManagerTest, TheTaggedPopupRootComesBackWhenTheBaseLayerIsGone) {
  OpenBaseLayer();
  WriteBundle("mail.unity3d", {{"MailPop", Screen("MailPop")}});
  Run(R"(
    pm:ClosePanel("PersistentUILayer")
  )");
  Step();
  Run(R"(
    pm:CreatePop("Mail", "MailPop")
    assert(pm.parentPop == SceneObject.Find("UI/PopContent").transform)
  )");
  EXPECT_NE(SceneObject::Find("UI/PopContent/MailPop"), nullptr);
}

// The file is deleted between the two calls, so the second can succeed only from the bundle
// already loaded.
TEST_F(PanelManagerTest, EachBundleFileIsReadOnce) {
  WriteBundle("shop.unity3d", {{"ShopPanel", Screen("ShopPanel")}});
  Run(R"(pm:CreatePanel("Shop"))");
  std::filesystem::remove(shell::Util::DataPath() + "shop.unity3d");
  Run(R"(pm:CreatePanel("Shop"))");  // from the bundle kept open
  EXPECT_EQ(ChildNames(Root("ViewContent")), (std::vector<std::string>{"ShopPanel", "ShopPanel"}));
}

}  // namespace
