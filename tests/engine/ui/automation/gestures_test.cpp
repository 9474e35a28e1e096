// Gestures as the frames see them: which touches each frame carries, on
// the engine clock.
#include "engine/ui/automation/gestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../events/ui_scene.h"
#include "engine/ui/automation/find_objects.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/text/text.h"

using namespace engine;

namespace {

// Notes each frame's touches as "phase@x,y" (fingers joined by "+").
class TouchLog : public Behaviour {
 public:
  // The list belongs to the caller and must outlive this component, which appends to it on each
  // frame that has touches.
  explicit TouchLog(std::vector<std::string>* out) : out_(out) {}
  void Update() override {
    std::string frame;
    for (int i = 0; i < Input::touchCount(); ++i) {
      const Touch t = Input::GetTouch(i);
      // Indexed by the numeric value of the phase, so the letters must stay in the order of the
      // enum's values.
      static const char* kPhase[] = {"B", "M", "S", "E", "C"};
      // Positions are rounded, not cut off, so an interpolated 99.9999 is logged as 100.
      frame += (i ? "+" : "") + std::string(kPhase[static_cast<int>(t.phase)]) + "@" +
               std::to_string(static_cast<int>(std::lround(t.position.x))) + "," +
               std::to_string(static_cast<int>(std::lround(t.position.y)));
    }
    // Frames without touches are left out, so idle frames before or after a gesture don't show up
    // in the expected lists.
    if (!frame.empty()) out_->push_back(frame);
  }

 private:
  std::vector<std::string>* out_;
};

class GesturesTest : public uitest::UiSceneTest {
 protected:
  void SetUp() override {
    // The watcher is in place before a test starts its gesture, so the frame of the first press is
    // logged too.
    SceneObject::Create("Watcher")->AddComponent<TouchLog>(&frames);
    Step();
  }
  // Steps 0.1 s frames until the gesture is done.
  void Finish(Gestures::Id id) {
    // At most 100 frames, ten seconds of engine time: a gesture that never reports being done ends
    // the loop and does not hang the test.
    for (int i = 0; i < 100 && !Gestures::Current()->IsDone(id); ++i) Step(0.1f);
  }
  std::vector<std::string> frames;
};

TEST_F(GesturesTest, EachGestureIsASequenceOfFrames) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the gesture starts
    // only when the loop reaches its case.
    Gestures::Id (*start)(Gestures&);
    std::vector<std::string> frames;
  };
  // Expected frames at 0.1 s each. The 0.25 s press is still held at 0.1 and 0.2 and lifts at 0.3,
  // the first frame past its time. A drag reaches its end in a move and lifts in a frame of its
  // own, even with no duration. Pinch distances are split about the centre: 100 puts the fingers
  // at 450 and 550, 300 at 350 and 650. The two-finger drag keeps the spacing of 100 while the
  // centre goes through (600, 450).
  const Case cases[] = {
      {"click",
       [](Gestures& g) {
         return g.Click({10, 20});
       },
       {"B@10,20", "E@10,20"}},
      {"long press 0.25 s",
       [](Gestures& g) {
         return g.LongPress({10, 20}, 0.25);
       },
       {"B@10,20", "S@10,20", "S@10,20", "E@10,20"}},
      {"drag 0.2 s",
       [](Gestures& g) {
         return g.Drag({0, 0}, {100, 50}, 0.2);
       },
       {"B@0,0", "M@50,25", "M@100,50", "E@100,50"}},
      {"drag at once",
       [](Gestures& g) {
         return g.Drag({0, 0}, {100, 0}, 0);
       },
       {"B@0,0", "M@100,0", "E@100,0"}},
      {"pinch",
       [](Gestures& g) {
         return g.Pinch({500, 500}, 100, 300, 0.1);
       },
       {"B@450,500+B@550,500", "M@350,500+M@650,500", "E@350,500+E@650,500"}},
      {"two-finger drag",
       [](Gestures& g) {
         return g.TwoFingerDrag({500, 500}, {700, 400}, 100, 0.2);
       },
       {"B@450,500+B@550,500", "M@550,450+M@650,450", "M@650,400+M@750,400", "E@650,400+E@750,400"}},
  };
  for (const Case& c : cases) {
    frames.clear();
    Finish(c.start(*Gestures::Current()));
    // One frame beyond the finish: a touch still down by then would add an entry and fail the
    // comparison.
    Step(0.1f);
    EXPECT_EQ(frames, c.frames) << c.name;
  }
}

TEST_F(GesturesTest, TouchTimesComeFromTheEngineClock) {
  const double start = player().RealTimeSinceStart();
  Gestures::Current()->LongPress({5, 5}, 0.5);
  // The press happens in the first frame after the call, not in the call itself, so its time is
  // start + 0.25 and the hold is counted from there.
  Step(0.25f);
  EXPECT_NEAR(Input::GetTouch(0).time, start + 0.25, 1e-6);
  Step(0.25f);  // held 0.25 s
  EXPECT_EQ(Input::GetTouch(0).phase, TouchStage::Stationary);
  Step(0.25f);  // held 0.5 s: lifted
  EXPECT_EQ(Input::GetTouch(0).phase, TouchStage::Ended);
  EXPECT_NEAR(Input::GetTouch(0).time, start + 0.75, 1e-6);
  // Measured from the press, 0.75 - 0.25 = 0.5, although the last frame took only 0.25: the
  // stationary frame in between does not restart it.
  EXPECT_NEAR(Input::GetTouch(0).deltaTime, 0.5, 1e-6);
}

TEST_F(GesturesTest, TypeSelectsTheFieldThenTypes) {
  SceneObject* canvas = MakeCanvas()->sceneObject();
  SceneObject* field = MakeBox(canvas, "Field", 0, 0, 300, 60);
  field->AddComponent<Button>();  // a control: a press selects it, as it does an input field
  Step();
  std::vector<std::string> typed;
  struct TypedLog : Behaviour {
    explicit TypedLog(std::vector<std::string>* o) : out(o) {}
    // Notes the text of each frame that has some, so text split over frames or sent twice would
    // give more than one entry.
    void Update() override {
      if (!Input::inputString().empty()) out->push_back(Input::inputString());
    }
    std::vector<std::string>* out;
  };
  SceneObject::Create("Keys")->AddComponent<TypedLog>(&typed);
  const auto id = Gestures::Current()->Type(*Automation::ScreenCenterOf(*field), "hi\n");
  Finish(id);
  EXPECT_EQ(EventSystem::current()->selected(), field);
  // A single entry: the whole text arrives in one frame, line break included.
  EXPECT_EQ(typed, std::vector<std::string>{"hi\n"});
}

TEST_F(GesturesTest, ObjectsAreFoundByPathAndShownText) {
  SceneObject* canvas = MakeCanvas("Root")->sceneObject();
  SceneObject* panel = MakeBox(canvas, "Panel", 100, 100, 400, 200);
  SceneObject* hidden = MakeBox(panel, "Hidden", 0, 0, 10, 10);
  hidden->AddComponent<Text>()->SetText("OK");
  // An inactive object with the same text, made before the label, so the search by text has to
  // pass over it.
  hidden->SetActive(false);
  SceneObject* label = MakeBox(panel, "Label", 0, 0, 10, 10);
  Object::DestroyImmediate(label->GetComponent<Image>());
  label->AddComponent<Text>()->SetText("OK");
  EXPECT_EQ(Automation::FindByPath("Root/Panel"), panel);
  EXPECT_EQ(Automation::FindByPath("Root/Nope"), nullptr);
  EXPECT_EQ(Automation::FindByText("OK"), label);
  EXPECT_EQ(Automation::FindByText("ok"), nullptr);
  const auto centre = Automation::ScreenCenterOf(*panel);
  ASSERT_TRUE(centre);
  // The panel starts at (100, 100) and measures 400 by 200, so its centre is (100 + 200, 100 +
  // 100).
  EXPECT_FLOAT_EQ(centre->x, 300);
  EXPECT_FLOAT_EQ(centre->y, 200);
  EXPECT_FALSE(Automation::ScreenCenterOf(*SceneObject::Create("Plain")));
}

}  // namespace

namespace {

// Many gestures at once each keep fingers of their own: all are down in the
// same frame, none lifts another's.
TEST_F(GesturesTest, ThousandsOfGesturesAtOnceUseDistinctFingers) {
  constexpr int kClicks = 1500;
  std::vector<Gestures::Id> ids;
  for (int i = 0; i < kClicks; ++i) ids.push_back(Gestures::Current()->Click({10.f + i, 20}));
  ids.push_back(Gestures::Current()->Pinch({500, 500}, 10, 100, 0.5));
  Step(0.1f);
  // One finger for each click and two for the pinch, all down in the first frame.
  ASSERT_EQ(Input::touchCount(), kClicks + 2);
  std::vector<int> fingers;
  for (int i = 0; i < Input::touchCount(); ++i) fingers.push_back(Input::GetTouch(i).fingerId);
  // Sorting puts equal ids side by side, which is what adjacent_find needs to notice a finger used
  // twice.
  std::sort(fingers.begin(), fingers.end());
  EXPECT_EQ(std::adjacent_find(fingers.begin(), fingers.end()), fingers.end());
  EXPECT_GE(fingers.front(), 1000);
  // The pinch lasts 0.5 s, longer than a click, so once it is done the clicks must be done as
  // well.
  Finish(ids.back());
  for (Gestures::Id id : ids) EXPECT_TRUE(Gestures::Current()->IsDone(id));
}

}  // namespace
