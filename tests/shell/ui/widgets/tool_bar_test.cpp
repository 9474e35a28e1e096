// The toolbar's tabs as init lays them out and as a player taps them, with
// the scripts' badges, captions and listeners; the double click timed on
// the engine clock; the gift-crate popup's holder as scripts read it.
#include "shell/ui/widgets/tool_bar.h"

#include <memory>
#include <string>
#include <vector>

#include "../script_bound_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "shell/ui/widgets/button_double_click_listener.h"
#include "shell/ui/widgets/gift_crate_popup_ui.h"

using namespace engine;

namespace {

// A bar "Bar" centred at (960, 540) with a template tab "Tab" (a toggle in
// a group, with "Label", "badge/Text" and "Background/CheckMark").
class ToolBarTest : public scriptbound::ScriptBoundTest {
 protected:
  // Builds the template by hand with the child names that the tests look up later. Background and
  // CheckMark are not hit targets, so a tap on them falls through to the tab's own image. The 1x1
  // sprite serves only to be recognised again, as its pixels are not looked at.
  ToolBarTest() {
    SceneObject* go = SceneObject::Create("Bar", true);
    go->transform()->SetParent(canvas->transform(), false);
    group = go->AddComponent<ToggleGroup>();
    tab = Child(go, "Tab");
    Toggle* t = tab->AddComponent<Toggle>();
    t->SetGroup(group);
    tab->AddComponent<Image>();
    Child(tab, "Label")->AddComponent<Text>()->SetAlignment(TextAlign::MiddleCenter);
    SceneObject* badge = Child(tab, "badge");
    badge->AddComponent<Image>();
    Child(badge, "Text")->AddComponent<Text>();
    SceneObject* background = Child(tab, "Background");
    background->AddComponent<Image>()->hitTarget = false;
    Child(background, "CheckMark")->AddComponent<Image>()->hitTarget = false;
    bar = go->AddComponent<shell::ToolBar>();
    bar->m_toggle = tab;
    bar->toolBarString = {"Tables", "News", "Gifts"};
    bar->width = 600;
    bar->height = 80;
    bar->gap = 10;
    bar->padding = 20;
    bar->paddingImg = Sprite::Create(std::make_shared<Texture>(1, 1), Rect{0, 0, 1, 1});
    Step();
    Run(R"(
      bar = SceneObject.Find("Bar"):GetComponent("ToolBar")
      seen = {}
      function joined() return table.concat(seen, ",") end
    )");
  }
  static SceneObject* Child(SceneObject* parent, const char* name) {
    SceneObject* go = SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // Joins what the Lua listeners recorded so far; the table is not emptied between calls, so
  // expected strings grow through a test.
  std::string Seen() {
    auto v = state().CallFunction("joined");
    return v.empty() ? "" : v[0].string();
  }
  // Searches direct children only, in their order under the bar, which lets the separators be
  // compared with the expected positions one by one.
  std::vector<SceneObject*> Named(const char* name) const {
    std::vector<SceneObject*> out;
    for (Transform* t : bar->transform()->children())
      if (t->sceneObject()->name == name) out.push_back(t->sceneObject());
    return out;
  }
  // Counts from 0, while the script methods count from 1: TabObject(1) is the tab that SetBadge(2,
  // ...) changes.
  SceneObject* TabObject(int i) const { return bar->toggles[static_cast<size_t>(i)].Get()->sceneObject(); }
  Text* LabelOf(int i) const { return TabObject(i)->transform()->Find("Label")->sceneObject()->GetComponent<Text>(); }
  // One digit per tab in bar order, so "010" means that only the second is on.
  std::string Ons() const {
    std::string out;
    for (auto& t : bar->toggles) out += t.Get()->isOn() ? "1" : "0";
    return out;
  }
  // The screen point of tab i's centre.
  Vector2 TabAt(int i) const {
    const Vector3 w = TabObject(i)->uiRect()->TransformPoint({0, 0, 0});
    return {w.x, w.y};
  }

  ToggleGroup* group = nullptr;
  SceneObject* tab = nullptr;
  shell::ToolBar* bar = nullptr;
};

// Tabs share what is left after padding and gaps: (600 - 2 * 20 - 2 * 10) / 3 = 180. The first
// centre is -300 + 20 + 90 = -190, and the next lies 180 + 10 further on. A separator sits in the
// middle of its gap, at -190 + 90 + 5 = -95. The vertical bar works the same way on its height:
// (330 - 2 * 15) / 3 = 100, with the first tab at the lowest y, -115.
TEST_F(ToolBarTest, InitPlacesTheTabsAndTheSeparators) {
  struct Case {
    const char* name;
    shell::ToolBar::myDir orientation;
    float width, height, gap, padding;
    bool separatorImage;
    std::vector<float> centres;
    Vector2 tabSize;
    std::vector<float> separators;
  } cases[] = {
      {"600 wide, 3 tabs, gap 10, padding 20",
       shell::ToolBar::myDir::horizontal,
       600,
       80,
       10,
       20,
       true,
       {-190, 0, 190},
       {180, 80},
       {-95, 95}},
      {"without a separator image",
       shell::ToolBar::myDir::horizontal,
       600,
       80,
       10,
       20,
       false,
       {-190, 0, 190},
       {180, 80},
       {}},
      {"without a gap", shell::ToolBar::myDir::horizontal, 300, 50, 0, 0, true, {-100, 0, 100}, {100, 50}, {}},
      {"vertical: no separators",
       shell::ToolBar::myDir::vertical,
       120,
       330,
       15,
       0,
       true,
       {-115, 0, 115},
       {120, 100},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar->orientation = c.orientation;
    bar->width = c.width;
    bar->height = c.height;
    bar->gap = c.gap;
    bar->padding = c.padding;
    if (!c.separatorImage) bar->paddingImg = nullptr;
    Run("bar:init()");
    // A frame passes before the children are counted, so that objects replaced by init are gone by
    // then.
    Step();
    EXPECT_EQ(bar->sceneObject()->uiRect()->rect().size(), (Vector2{c.width, c.height}));
    ASSERT_EQ(bar->toggles.size(), 3u);
    // A repeated init must therefore keep this object while it replaces the other tabs.
    EXPECT_EQ(TabObject(0), tab);  // the template is the first tab
    for (int i = 0; i < 3; ++i) {
      SceneObject* t = TabObject(i);
      // The first tab keeps its template name; the others are named after their position, counted
      // from 0.
      if (i > 0) {
        EXPECT_EQ(t->name, std::to_string(i));
      }
      const Vector3 p = t->transform()->localPosition();
      // The layout runs along x for a horizontal bar and along y for a vertical one; the other
      // coordinate must stay 0.
      const bool across = c.orientation == shell::ToolBar::myDir::horizontal;
      EXPECT_NEAR(across ? p.x : p.y, c.centres[static_cast<size_t>(i)], 1e-3) << i;
      EXPECT_NEAR(across ? p.y : p.x, 0, 1e-3);
      EXPECT_EQ(t->uiRect()->rect().size(), c.tabSize);
      EXPECT_EQ(LabelOf(i)->text(), bar->toolBarString[static_cast<size_t>(i)]);
    }
    std::vector<SceneObject*> gaps = Named("gap");
    ASSERT_EQ(gaps.size(), c.separators.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_NEAR(gaps[i]->transform()->localPosition().x, c.separators[i], 1e-3);
      EXPECT_EQ(gaps[i]->uiRect()->rect().size(), (Vector2{c.gap, c.tabSize.y}));
      Image* image = gaps[i]->GetComponent<Image>();
      // A separator must not catch taps that land between two tabs.
      EXPECT_FALSE(image->hitTarget);
      EXPECT_EQ(image->sprite(), bar->paddingImg);
    }
    // A second init replaced the tabs and separators of the first.
    EXPECT_EQ(bar->transform()->childCount(), 3 + static_cast<int>(c.separators.size()));
  }
}

// For SetIndex and SetText both 0 and 1 mean the first tab. The indices 4 and -1 come after 1 in
// the table, so they find the first tab on and must leave it on. SetText with 4 names no tab and
// must leave the three labels as they are.
TEST_F(ToolBarTest, IndicesAreOneBasedWithZeroForOne) {
  Run("bar:init()");
  Step();
  struct Case {
    int index;
    const char* ons;
  } cases[] = {{2, "010"}, {0, "100"}, {3, "001"}, {1, "100"}, {4, "100"}, {-1, "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Run("bar:SetIndex(" + std::to_string(c.index) + ")");
    EXPECT_EQ(Ons(), c.ons);
  }
  Run("bar:SetText(0, 'Lobby'); bar:SetText(3, 'Presents'); bar:SetText(4, 'nobody')");
  EXPECT_EQ(LabelOf(0)->text(), "Lobby");
  EXPECT_EQ(LabelOf(1)->text(), "News");
  EXPECT_EQ(LabelOf(2)->text(), "Presents");
}

// A count above zero shows the badge and moves the label to the left; zero or less hides it and
// centres the label again. Index 9 has no tab, and the call must pass without an error or a
// visible change.
TEST_F(ToolBarTest, BadgesShowACountOrHide) {
  Run("bar:init()");
  Step();
  SceneObject* badge = TabObject(1)->transform()->Find("badge")->sceneObject();
  Text* count = TabObject(1)->transform()->Find("badge/Text")->sceneObject()->GetComponent<Text>();
  Run("bar:SetBadge(2, 7)");
  EXPECT_TRUE(badge->activeSelf());
  EXPECT_EQ(count->text(), "7");
  EXPECT_EQ(LabelOf(1)->alignment(), TextAlign::MiddleLeft);
  Run("bar:SetBadge(2, 0)");
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_EQ(LabelOf(1)->alignment(), TextAlign::MiddleCenter);
  Run("bar:SetBadge(2, -3); bar:SetBadge(9, 5)");
  EXPECT_FALSE(badge->activeSelf());
}

// SetIndex(1) runs before the listeners are added, so the starting tab is known and nothing has
// been recorded yet. Several listeners on one tab are called in the order they were added, and
// index 0 again stands for the first tab.
TEST_F(ToolBarTest, ListenersHearTheirTabTurnOnAsAPlayerTapsIt) {
  Run(R"(
    bar:init()
    bar:SetIndex(1)
    bar:onValueChanged(2, function() table.insert(seen, "news") end)
    bar:onValueChanged(2, function() table.insert(seen, "news again") end)  -- one more
    bar:onValueChanged(0, function() table.insert(seen, "tables") end)
  )");
  Step();
  Click(TabAt(1));
  EXPECT_EQ(Ons(), "010");
  EXPECT_EQ(Seen(), "news,news again");  // turning off calls nothing
  // Turning on the first tab switches the second off through the group, and only the listener of
  // the first is heard.
  Click(TabAt(0));
  EXPECT_EQ(Seen(), "news,news again,tables");
  // A change made by a script reaches the same listeners as a tap.
  Run("bar:SetIndex(2)");
  EXPECT_EQ(Seen(), "news,news again,tables,news,news again");
}

TEST_F(ToolBarTest, ImagesNeedThreeSpritesEach) {
  auto sprite = [] { return Sprite::Create(std::make_shared<Texture>(1, 1), Rect{0, 0, 1, 1}); };
  Run("bar:init()");
  // Looked up anew on each call through bar->toggles, since init can replace the tabs behind an
  // index.
  auto background = [&](int i) {
    return TabObject(i)->transform()->Find("Background")->sceneObject()->GetComponent<Image>();
  };
  auto mark = [&](int i) {
    return TabObject(i)->transform()->Find("Background/CheckMark")->sceneObject()->GetComponent<Image>();
  };
  // One list is a sprite short for three tabs. InitImage then sets nothing at all, not even the
  // tabs that have both sprites.
  bar->uncheckSpr = {sprite(), sprite()};
  bar->checkSpr = {sprite(), sprite(), sprite()};
  Run("bar:InitImage()");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(background(i)->sprite(), nullptr);
  bar->uncheckSpr.push_back(sprite());
  Run("bar:InitImage()");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(background(i)->sprite(), bar->uncheckSpr[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(mark(i)->sprite(), bar->checkSpr[static_cast<size_t>(i)]) << i;
  }
  // The number of captions decides the number of tabs, so the bar shrinks to one and InitImage has
  // to cope with spare sprites.
  bar->toolBarString = {"Only"};
  Run("bar:init(); bar:InitImage()");
  EXPECT_EQ(background(0)->sprite(), bar->uncheckSpr[0]);
}

TEST_F(ToolBarTest, AMissingTemplateIsAnErrorNamingTheBar) {
  bar->m_toggle = nullptr;
  Run("bar:init()");
  EXPECT_TRUE(log.Contains("ToolBar on \"Bar\": the template toggle (m_toggle) is missing"));
  EXPECT_TRUE(bar->toggles.empty());
  // With no tabs, even index 1 points at nothing; each of these methods must check for that before
  // it reaches into the empty list.
  Run("bar:SetIndex(1); bar:SetBadge(1, 2); bar:SetText(1, 'x'); bar:InitImage()");
}

// A button "Gift" with a double-click listener; clicks injected at set gaps.
class DoubleClickTest : public scriptbound::ScriptBoundTest {
 protected:
  // The button's clicks and the listener's double clicks are counted apart, since one must not
  // swallow the other. The long first frame puts the clock well past the double-click duration
  // before a test clicks.
  DoubleClickTest() {
    SceneObject* go = MakeBox(canvas, "Gift", 100, 100, 200, 100);
    button = go->AddComponent<Button>();
    listener = go->AddComponent<shell::ButtonDoubleClickListener>();
    button->onClick.AddListener([this] { ++clicks; });
    listener->onDoubleClick.AddListener([this] { ++doubles; });
    Step(1);
  }
  // Clicks whose releases are `gaps` seconds apart (each press held 0.05 s).
  void ClickWithGaps(const std::vector<double>& gaps) {
    // A list of n gaps makes n + 1 clicks.
    const Vector2 at = Centre(100, 100, 200, 100);
    for (size_t i = 0; i <= gaps.size(); ++i) {
      Input::InjectTouchBegan(0, at);
      Step(0.05f);
      Input::InjectTouchEnded(0, at);
      // The press takes 0.05 s of the gap and this frame the rest: for 0.3 that is 0.05 + 0.25. A
      // gap must therefore be longer than 0.05.
      Step(i == 0 ? 0.05f : static_cast<float>(gaps[i - 1] - 0.05));
    }
    Step(1);  // long after: the next clicks start afresh
  }
  Button* button = nullptr;
  shell::ButtonDoubleClickListener* listener = nullptr;
  int clicks = 0, doubles = 0;
};

// The duration is 0.4 s, and a double click uses up both of its clicks. With gaps 0.2 and 0.15 the
// clicks fall at 0, 0.2 and 0.35: the second completes a pair, and the third opens a new one
// although it is within 0.4 of the first. A fourth at 0.55 completes that second pair.
TEST_F(DoubleClickTest, TheSecondClickMustComeWithinTheDuration) {
  struct Case {
    std::vector<double> gaps;
    int doubles;
  } cases[] = {
      {{0.3}, 1},
      {{0.3, 0.3}, 1},  // the third starts a new sequence
      {{0.5}, 0},
      {{0.3, 0.3, 0.3}, 2},
      {{0.2, 0.15}, 1},  // the third within the duration of the first: counts as a new first
      {{0.2, 0.15, 0.2}, 2},
      {{0.39}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gaps.size() << " gaps, first " << c.gaps[0]);
    clicks = doubles = 0;
    ClickWithGaps(c.gaps);
    EXPECT_EQ(doubles, c.doubles);
    EXPECT_EQ(clicks, static_cast<int>(c.gaps.size()) + 1);  // the button's own clicks still fire
  }
}

TEST_F(DoubleClickTest, ANonInteractableButtonFiresNone) {
  button->SetInteractable(false);
  ClickWithGaps({0.2});
  EXPECT_EQ(doubles, 0);
}

// A gap of 0.5 is too long for the default 0.4 and counts only because the script raised the
// duration to 0.6. The default is compared with a tolerance, as a float 0.4 differs slightly from
// Lua's number.
TEST_F(DoubleClickTest, ScriptsSetTheDurationListenAndClick) {
  Run(R"(
    l = SceneObject.Find("Gift"):GetComponent("ButtonDoubleClickListener")
    assert(math.abs(l.doubleClickDuration - 0.4) < 1e-6)
    l.doubleClickDuration = 0.6
    heard = 0
    l.onDoubleClick:AddListener(function() heard = heard + 1 end)
  )");
  ClickWithGaps({0.5});
  EXPECT_EQ(doubles, 1);
  // The counter is back at 0 after a double click. OnPointerClick called from a script counts like
  // a real click, so two calls with no time between them make the second double click heard.
  Run("assert(heard == 1 and l.clicks == 0); l:OnPointerClick(); assert(l.clicks == 1)");
  Run("l:OnPointerClick(); assert(heard == 2)");
}

// Uses the toolbar fixture only for its canvas and script state. Lua tables assigned to bg and txt
// become string lists on the C++ side, and Lua reads them back counting from 1. The text field is
// never assigned and must read as nil, while img, set from C++, must not.
TEST_F(ToolBarTest, TheGiftPopupsHolderCountsItsTexts) {
  SceneObject* go = MakeBox(canvas, "GiftCratePopup", 0, 0, 100, 100);
  auto* ui = go->AddComponent<shell::GiftCratePopupUI>();
  ui->img = go->GetComponent<Image>();
  Run(R"(
    local ui = SceneObject.Find("GiftCratePopup"):GetComponent("GiftCratePopupUI")
    assert(ui:GetBgSize() == 0 and ui:GetTxtSize() == 0)
    ui.bg = {"gold", "silver"}
    ui.txt = {"500 coins", "a lucky charm", "a spin"}
    assert(ui:GetBgSize() == 2 and ui:GetTxtSize() == 3)
    assert(ui.txt[2] == "a lucky charm" and ui.img ~= nil and ui.text == nil)
  )");
  // Read from C++ to show that the script's assignment reached the component itself, in the same
  // order.
  EXPECT_EQ(ui->bg, (std::vector<std::string>{"gold", "silver"}));
}

}  // namespace
