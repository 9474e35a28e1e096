// The developer panel: server list and choice, the identifier override, the
// stored preferences, and the main scene load with its progress bar; then
// the developer start scene of the demo package, driven as a tester would.
#include "shell/net/develop_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/async_operation.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "shell/install.h"
#include "shell/net/vh_const.h"
#include "support/platform_fixture.h"

using namespace engine;
using shell::DevelopPanel;
using shell::VHConst;

namespace {

// Expected values of VHConst::SERVER_URL() for the options "prod", "qa" and "ben". kProd is also
// the URL in force before any server has been applied.
const char* kProd = "https://127.0.0.1:9/vesperhold";
const char* kQa = "https://127.0.0.1:9/qa/vesperhold";
const char* kBen = "https://127.0.0.1:9/ben/vesperhold";
// Passed through the fixture's constructor, this makes VHConst treat the run as a developer build,
// where the chosen server and CUSTOM_DVID take effect.
const std::vector<std::string> kDevelop = {"build.WITH_SERVERLIST=true"};

// Counts the main scene's wake-ups: it must start once.
class MainProbe : public Behaviour {
  APPCRADLE_OBJECT(MainProbe, Behaviour)

 public:
  // Static because the scene loader creates the probe and the tests hold no pointer to it. The
  // count carries over between tests, so the fixture's constructor sets it back to 0.
  static inline int awakes = 0;
  void Awake() override { ++awakes; }
};

// Records what the progress bar shows at the end of each frame's updates.
class BarProbe : public Behaviour {
 public:
  // `seen` is not owned and must outlive the probe. The tests pass a local vector declared before
  // the probe is added, and the probe goes away with the panel's scene.
  BarProbe(Ref<Image> bar, std::vector<float>* seen) : bar_(bar), seen_(seen) {}
  // LateUpdate runs after the Update calls of the same frame, so the value read is the one the
  // panel has just written.
  void LateUpdate() override {
    if (bar_) seen_->push_back(bar_->fillAmount());
  }

 private:
  Ref<Image> bar_;
  std::vector<float>* seen_;
};

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The panel's scene built in code, the panel's Start still to come.
class DevelopPanelTest : public testsupport::PlatformTest {
 protected:
  explicit DevelopPanelTest(const std::vector<std::string>& overrides = {}) : PlatformTest(overrides) {
    VHConst::Reset();
    RegisterUiComponents();  // the scene's panel is made of controls
    shell::RegisterShellComponents();
    RegisterComponent<MainProbe>();
    MainProbe::awakes = 0;
    package.Write("scenes/VesperholdScene.json",
                  R"({"objects": [{"name": "MainMarker", "components": [{"type": "MainProbe"}]}]})");
  }
  ~DevelopPanelTest() override { VHConst::Reset(); }

  // `sceneOptions` are drop-down options placed in the scene, before the servers.
  void MakePanel(bool toggleOn = true, std::vector<std::string> sceneOptions = {}) {
    root = SceneObject::Create("DevelopPanel", true);
    auto part = [&](const char* name) {
      SceneObject* go = SceneObject::Create(name, true);
      go->transform()->SetParent(root->transform());
      return go;
    };
    enter = part("Enter")->AddComponent<Button>();
    list = part("Server")->AddComponent<Dropdown>();
    caption = part("Caption")->AddComponent<Text>();
    list->captionText = caption;
    list->AddOptions(sceneOptions);
    box = part("DvidToggle")->AddComponent<Toggle>();
    box->SetIsOnQuietly(toggleOn);
    input = part("DvidInput")->AddComponent<InputField>();
    bar = part("Progress")->AddComponent<Image>();
    bar->SetType(Image::Type::Filled);
    bar->SetFillAmount(0);
    stamp = part("Timestamp")->AddComponent<Text>();

    panel = root->AddComponent<DevelopPanel>();
    panel->button = enter;
    panel->dropdown = list;
    panel->progress = bar;
    panel->avaliableDvid = box;
    panel->dvidInput = input;
    panel->timestamp = stamp;
  }
  // Makes the panel and runs its Start.
  void StartPanel(bool toggleOn = true, std::vector<std::string> sceneOptions = {}) {
    MakePanel(toggleOn, std::move(sceneOptions));
    Step();
  }
  std::vector<std::string> OptionTexts() const {
    std::vector<std::string> out;
    for (auto& o : list->options) out.push_back(o.text);
    return out;
  }
  std::vector<LogEntry> Lines(std::string_view text) const {
    std::vector<LogEntry> out;
    for (auto& e : log.entries())
      if (e.text == text) out.push_back(e);
    return out;
  }
  bool MainSceneLoaded() const { return SceneObject::Find("MainMarker") != nullptr; }

  LogCapture log;
  SceneObject* root = nullptr;
  DevelopPanel* panel = nullptr;
  Button* enter = nullptr;
  Dropdown* list = nullptr;
  Text* caption = nullptr;
  Toggle* box = nullptr;
  InputField* input = nullptr;
  Image* bar = nullptr;
  Text* stamp = nullptr;
};

// The same panel in a developer build. Tests on the plain DevelopPanelTest run as a release build,
// where the URL does not follow the choice.
class DevelopBuildPanelTest : public DevelopPanelTest {
 protected:
  DevelopBuildPanelTest() : DevelopPanelTest(kDevelop) {}
};

TEST_F(DevelopBuildPanelTest, StartListsTheServersAndAppliesTheStoredChoice) {
  Preferences::SetInt(DevelopPanel::kServerId, 1);
  StartPanel();
  EXPECT_EQ(OptionTexts(), (std::vector<std::string>{"ann", "ben", "cai", "dee", "qa", "prod"}));
  EXPECT_EQ(list->value(), 1);
  EXPECT_EQ(caption->text(), "ben");
  EXPECT_EQ(VHConst::SERVER_URL(), kBen);
  EXPECT_EQ(stamp->text(), "1766400000");
  EXPECT_FALSE(panel->async);
  // Nothing happens until Enter is pressed: a run without a window says so.
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"DevelopPanel: waiting for a click on \"DevelopPanel/Enter\" to load "
                                      "VesperholdScene (a --script can do it: Automation.Click(path))"}));

  // The handlers are wired: picking a server applies it at once.
  EXPECT_TRUE(list->Choose(4));
  EXPECT_EQ(VHConst::SERVER_URL(), kQa);
  EXPECT_EQ(caption->text(), "qa");
  // The choice is stored only by enter.
  EXPECT_EQ(Preferences::GetInt(DevelopPanel::kServerId), 1);
}

TEST_F(DevelopBuildPanelTest, AStoredPositionOutsideTheListSelectsItsEnd) {
  // With six servers the last position is 5, so 42 is brought down to 5. The value and caption
  // prove this; the URL alone would not, as it is kProd by default.
  Preferences::SetInt(DevelopPanel::kServerId, 42);
  StartPanel();
  EXPECT_EQ(list->value(), 5);
  EXPECT_EQ(caption->text(), "prod");
  EXPECT_EQ(VHConst::SERVER_URL(), kProd);
}

// A release build lists the servers too, but the API stays on "prod".
TEST_F(DevelopPanelTest, AReleaseBuildStaysOnProdWhateverIsChosen) {
  ASSERT_FALSE(VHConst::IS_DEVELOP());
  Preferences::SetInt(DevelopPanel::kServerId, 4);
  StartPanel();
  EXPECT_EQ(caption->text(), "qa");
  EXPECT_EQ(VHConst::SERVER_URL(), kProd);
  list->Choose(0);
  EXPECT_EQ(VHConst::SERVER_URL(), kProd);
  list->Choose(4);
  EXPECT_EQ(VHConst::SERVER_URL(), kProd);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"DevelopPanel: waiting for a click on \"DevelopPanel/Enter\" to load "
                                      "VesperholdScene (a --script can do it: Automation.Click(path))"}));
}

// An option placed in the scene names no server: logged, the URL kept.
TEST_F(DevelopBuildPanelTest, OptionsThatNameNoServerAreReported) {
  StartPanel(true, {"local"});
  // The list is "local" plus the six servers, seven in all. Nothing is stored, so position 0 is
  // selected at start, and that is "local".
  EXPECT_EQ(OptionTexts().front(), "local");
  EXPECT_EQ(OptionTexts().size(), 7u);
  auto atStart = Lines("server url error");
  ASSERT_EQ(atStart.size(), 1u);
  // The same situation is logged in two ways: at start as Info with one text, on a later pick as
  // Error with another.
  EXPECT_EQ(atStart[0].level, LogLevel::Info);
  EXPECT_EQ(VHConst::SERVER_URL(), kProd);

  list->Choose(2);  // "ben"
  EXPECT_EQ(VHConst::SERVER_URL(), kBen);
  list->Choose(0);
  auto onChange = Lines("select server error");
  ASSERT_EQ(onChange.size(), 1u);
  EXPECT_EQ(onChange[0].level, LogLevel::Error);
  // A failed pick keeps the last good URL, here "ben", and does not fall back to "prod".
  EXPECT_EQ(VHConst::SERVER_URL(), kBen);
}

// The toggle decides whether the input takes text, and its state is stored.
TEST_F(DevelopBuildPanelTest, TheToggleGatesTheInputAndStoresModDvid) {
  struct Case {
    bool toggleInScene;
    int stored;  // -1: no "ModDVID" yet
    bool inputInteractable;
    int storedAfterStart;  // -1: still none
  };
  const Case cases[] = {
      {true, -1, false, 0},                        // turned off at start: the handler runs
      {true, 0, false, 0},   {false, 1, true, 1},  // turned on at start
      {true, 1, true, 1},                          // unchanged: the handler does not run, the input keeps its state
      {false, -1, true, -1},                       // unchanged as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "toggle " << c.toggleInScene << ", stored " << c.stored);
    Preferences::DeleteAll();
    if (c.stored >= 0) Preferences::SetInt(DevelopPanel::kModDvid, c.stored);
    StartPanel(c.toggleInScene);
    EXPECT_EQ(box->isOn(), c.stored == 1);
    EXPECT_EQ(input->interactable(), c.inputInteractable);
    EXPECT_EQ(Preferences::HasKey(DevelopPanel::kModDvid), c.storedAfterStart >= 0);
    if (c.storedAfterStart >= 0) {
      EXPECT_EQ(Preferences::GetInt(DevelopPanel::kModDvid), c.storedAfterStart);
    }
    Object::DestroyImmediate(root);
  }

  Preferences::DeleteAll();
  StartPanel(false);
  EXPECT_TRUE(box->Press());
  EXPECT_TRUE(input->interactable());
  EXPECT_EQ(Preferences::GetInt(DevelopPanel::kModDvid), 1);
  EXPECT_TRUE(input->Type("abc"));
  box->Press();
  EXPECT_FALSE(input->interactable());
  EXPECT_EQ(Preferences::GetInt(DevelopPanel::kModDvid), 0);
  EXPECT_FALSE(input->Type("d"));
  EXPECT_EQ(input->text(), "abc");
}

// The input is refilled from "CustomDVID", but only enter applies it.
TEST_F(DevelopBuildPanelTest, TheStoredOverrideIsShownNotApplied) {
  Preferences::SetInt(DevelopPanel::kModDvid, 1);
  Preferences::SetString(DevelopPanel::kCustomDvid, "tester-01");
  // The toggle starts off in the scene and is turned on by the stored 1, so the input is enabled
  // by the handler.
  StartPanel(false);
  EXPECT_EQ(input->text(), "tester-01");
  EXPECT_TRUE(input->interactable());
  EXPECT_EQ(VHConst::CUSTOM_DVID, "");
  enter->Press();
  EXPECT_EQ(VHConst::CUSTOM_DVID, "tester-01");
}

TEST_F(DevelopBuildPanelTest, EnterStoresTheChoiceAndLoadsTheMainScene) {
  // Start turns the toggle on from this value, which makes enter take the typed text as the
  // override.
  Preferences::SetInt(DevelopPanel::kModDvid, 1);
  StartPanel(false);
  list->Choose(4);
  input->Type("dev-42");
  std::vector<float> shown;
  // The probe sits on the panel's root, so it stops recording when that scene is unloaded.
  root->AddComponent<BarProbe>(Ref<Image>(bar), &shown);

  EXPECT_TRUE(enter->Press());
  EXPECT_EQ(VHConst::CUSTOM_DVID, "dev-42");
  EXPECT_EQ(Preferences::GetString(DevelopPanel::kCustomDvid), "dev-42");
  EXPECT_EQ(Preferences::GetInt(DevelopPanel::kServerId), 4);
  ASSERT_TRUE(panel->async);
  // A copy of the handle, because the panel and its `async` field are destroyed by the very load
  // being waited for.
  auto load = panel->async;
  EXPECT_FALSE(load->isDone());
  // The button accepts the press, but the panel must not start a second load; the wake-up count of
  // 1 below confirms it.
  EXPECT_TRUE(enter->Press());  // a second press starts nothing more

  ASSERT_TRUE(StepUntil([&] { return load->isDone(); }, 10));
  // Compared frame by frame: 0 in the first, 0.9 in the second. The bar never shows 1 because its
  // scene is gone by then.
  EXPECT_EQ(shown, (std::vector<float>{0, 0.9f}));  // the bar follows until the panel's scene goes
  EXPECT_TRUE(MainSceneLoaded());
  EXPECT_EQ(SceneObject::Find("DevelopPanel"), nullptr);
  EXPECT_EQ(MainProbe::awakes, 1);
  // A few more frames, so that a second load finishing late would still show up in the count.
  StepFrames(3);
  EXPECT_EQ(MainProbe::awakes, 1);
  EXPECT_EQ(VHConst::SERVER_URL(), kQa);  // the choice outlives the panel
}

TEST_F(DevelopBuildPanelTest, EnterWithoutAnOverrideKeepsTheIdentifier) {
  struct Case {
    bool toggleOn;
    const char* typed;
  };
  // An override needs both the toggle on and some text; each case leaves out one of the two.
  const Case cases[] = {{false, "dev-42"}, {true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "toggle " << c.toggleOn << ", typed '" << c.typed << "'");
    Preferences::DeleteAll();
    // The toggle has to be on while typing, since a disabled input refuses text. SetIsOn below
    // then brings it to the state of the case.
    Preferences::SetInt(DevelopPanel::kModDvid, 1);
    StartPanel(false);
    input->Type(c.typed);
    box->SetIsOn(c.toggleOn);
    enter->Press();
    EXPECT_EQ(VHConst::CUSTOM_DVID, "");
    EXPECT_FALSE(Preferences::HasKey(DevelopPanel::kCustomDvid));
    // The default of -1 shows that 0, the first server, was really stored and is not just a
    // missing key.
    EXPECT_EQ(Preferences::GetInt(DevelopPanel::kServerId, -1), 0);
    // Loading the main scene also removes this case's panel before the next one is built.
    ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }, 10));
  }
}

TEST_F(DevelopPanelTest, MissingControlsAreReportedOnce) {
  MakePanel();
  // Cleared between MakePanel and Step, since Start is what looks for missing controls. Both names
  // are expected in a single log line.
  panel->progress = nullptr;
  panel->timestamp = nullptr;
  Step();
  EXPECT_EQ(log.Count("DevelopPanel on 'DevelopPanel': no control set for progress, timestamp"), 1u)
      << (log.texts().empty() ? "" : log.texts().front());
  // The rest still works.
  enter->Press();
  // The load has to run through without a bar to update.
  EXPECT_TRUE(StepUntil([&] { return MainSceneLoaded(); }, 10));
}

// The developer start scene of the demo package, as a tester uses it.
TEST_F(DevelopBuildPanelTest, TheDemoDevelopSceneRunsThePanel) {
  const auto scene = std::filesystem::path(APPCRADLE_SOURCE_DIR) / "demo/package/scenes/DevelopScene.json";
  const std::string json = ReadFile(scene);
  ASSERT_FALSE(json.empty()) << scene;
  package.Write("scenes/DevelopScene.json", json);
  package.Write("Resources/UI/white.png",
                ReadFile(std::filesystem::path(APPCRADLE_SOURCE_DIR) / "demo/package/Resources/UI/white.png"));
  Preferences::SetInt(DevelopPanel::kServerId, 1);
  Preferences::SetInt(DevelopPanel::kModDvid, 1);
  Preferences::SetString(DevelopPanel::kCustomDvid, "tester-01");

  Scenes::LoadScene("DevelopScene");
  StepFrames(2);  // loaded, then started
  SceneObject* panelObject = SceneObject::Find("Canvas/DevelopPanel");
  ASSERT_TRUE(panelObject) << (log.texts().empty() ? "" : log.texts().front());
  auto* p = panelObject->GetComponent<DevelopPanel>();
  ASSERT_TRUE(p && p->button && p->dropdown && p->progress && p->avaliableDvid && p->dvidInput && p->timestamp);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"DevelopPanel: waiting for a click on \"Canvas/DevelopPanel/Enter\" "
                                                   "to load VesperholdScene (a --script can do it: "
                                                   "Automation.Click(path))"}));
  // The bar's fill is a sprite's, so the fill amount shows; the check mark and the placeholder are wired.
  EXPECT_TRUE(p->progress->sprite());
  EXPECT_TRUE(p->avaliableDvid->graphic);
  EXPECT_TRUE(p->dvidInput->placeholder);
  EXPECT_EQ(p->dropdown->captionText->text(), "ben");
  EXPECT_EQ(VHConst::SERVER_URL(), kBen);
  EXPECT_TRUE(p->avaliableDvid->isOn());
  EXPECT_TRUE(p->dvidInput->interactable());
  EXPECT_EQ(p->dvidInput->text(), "tester-01");
  EXPECT_EQ(p->dvidInput->textComponent->text(), "tester-01");
  EXPECT_EQ(p->timestamp->text(), "1766400000");
  EXPECT_EQ(p->progress->type(), Image::Type::Filled);
  EXPECT_EQ(p->progress->fillAmount(), 0);

  p->dropdown->Choose(4);
  p->dvidInput->Type("b");
  std::vector<float> shown;
  panelObject->AddComponent<BarProbe>(p->progress, &shown);
  ASSERT_TRUE(p->button->Press());
  ASSERT_TRUE(StepUntil([&] { return MainSceneLoaded(); }, 10));
  EXPECT_EQ(shown, (std::vector<float>{0, 0.9f}));
  EXPECT_EQ(SceneObject::Find("Canvas"), nullptr);
  EXPECT_EQ(VHConst::SERVER_URL(), kQa);
  EXPECT_EQ(VHConst::CUSTOM_DVID, "tester-01b");
  EXPECT_EQ(Preferences::GetString(DevelopPanel::kCustomDvid), "tester-01b");
  EXPECT_EQ(Preferences::GetInt(DevelopPanel::kServerId), 4);
}

}  // namespace
