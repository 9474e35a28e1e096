// ClipPlayer on the manual clock: which clip plays, the wrap modes, the
// events it fires and what their receivers may do meanwhile.
#include "engine/ui/animation/clip_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip_test_support.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "support/test_player.h"

using namespace engine;
using cliptest::Listener;
using cliptest::MakeClip;
using W = AnimationClip::WrapMode;

namespace {

// Drives a ClipPlayer on one object by hand and checks its state, the pose and the events
// received. A test gives clips to the player, starts one and steps the clock; the first step after
// a start shows the clip's beginning without moving its time, so most tests take one short step
// before the one they measure. Events reach the Listener on the same object, which records them
// for Heard and then runs the optional hook named then, through which tests change playback in the
// middle of a step.
class ClipPlayerTest : public testsupport::PlayerTest {
 protected:
  void SetUp() override {
    // Before AddComponent below, which needs the listener's type to be known.
    cliptest::RegisterListener();
    // With a lower maximum a long step would be cut short and cross fewer events than the tests
    // expect.
    player_->mutableTime().maximumDeltaTime = 100;  // steps of whole seconds
    go = SceneObject::Create("Boss");
    listener = go->AddComponent<Listener>();
    player = go->AddComponent<ClipPlayer>();
  }
  // A player whose default clip is `clip`, started.
  void PlayDefault(std::shared_ptr<AnimationClip> clip) {
    player->SetClip(std::move(clip));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(player->Play());
  }
  // The name must belong to a clip the player holds, since the result is used as a reference.
  ClipState& State(const char* name) {
    ClipState* s = player->GetState(name);
    EXPECT_TRUE(s) << name;
    return *s;
  }

  // Several tests compare the whole list of messages, so one unexpected message fails them too.
  LogCapture log;
  // Plain pointers to objects the scene holds; a test that destroys one must not use its pointer
  // afterwards.
  SceneObject* go = nullptr;
  Listener* listener = nullptr;
  ClipPlayer* player = nullptr;
};

TEST_F(ClipPlayerTest, PlaysTheDefaultOrANamedClipOneAtATime) {
  auto idle = MakeClip("Boss-idle", 1, W::Loop);
  auto hit = MakeClip("Boss-hit", 1, W::Loop);
  player->SetClips({idle, hit});
  EXPECT_FALSE(player->Play());  // no default yet
  player->SetClip(idle);
  EXPECT_EQ(player->clipCount(), 2);  // the default was in the list already
  EXPECT_TRUE(player->Play());
  EXPECT_TRUE(player->IsPlaying("Boss-idle"));
  StepFrames(3, 0.25f);
  // Three steps, but the first only showed the start: 2 * 0.25 = 0.5.
  EXPECT_DOUBLE_EQ(State("Boss-idle").time, 0.5);

  EXPECT_TRUE(player->Play("Boss-idle"));  // playing already: goes on where it is
  Step(0.25f);
  EXPECT_DOUBLE_EQ(State("Boss-idle").time, 0.75);

  EXPECT_TRUE(player->Play("Boss-hit"));
  EXPECT_FALSE(player->IsPlaying("Boss-idle"));
  EXPECT_DOUBLE_EQ(State("Boss-idle").time, 0);  // stopping rewinds
  EXPECT_TRUE(player->IsPlaying("Boss-hit"));

  EXPECT_FALSE(player->Play("Boss-run"));
  EXPECT_TRUE(player->IsPlaying("Boss-hit"));  // an unknown name leaves the running clip alone
  // One entry in all, so the earlier Play without a default returned false without logging.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"ClipPlayer of 'Boss': no clip named 'Boss-run' to play"});
  EXPECT_FALSE(player->IsPlaying("Boss-run"));

  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->GetClip("Boss-hit"), hit.get());
  EXPECT_EQ(player->GetClip("Boss-run"), nullptr);
}

TEST_F(ClipPlayerTest, EachWrapModeMovesThePoseAndEndsAsItShould) {
  struct Case {
    W mode;
    int steps;  // of 0.25 s after the frame that shows the start
    float x;
    bool playing;
    double time;
  };
  // The state's time runs on past the clip's length instead of wrapping. After five steps it is
  // 1.25: Loop shows 0.25 of the way, x 2.5, while PingPong is on its way back at 0.75, x 7.5. At
  // 2.25 PingPong is going out again. HoldLast goes on playing at the last pose, where Once stops
  // and rewinds its time but not the pose.
  const Case cases[] = {
      {W::Once, 3, 7.5f, true, 0.75},     {W::Once, 4, 10, false, 0},  // ended: rewound, pose at the end
      {W::Loop, 5, 2.5f, true, 1.25},     {W::PingPong, 5, 7.5f, true, 1.25},
      {W::PingPong, 9, 2.5f, true, 2.25}, {W::HoldLast, 6, 10, true, 1.5},
  };
  for (const Case& c : cases) {
    auto clip = MakeClip("Move", 1, c.mode);
    clip->SetCurve("", {CurveProperty::Target::Position, 0}, cliptest::Line(0, 10, 1));
    // x starts at -1, a value the curve does not give, so the 0 seen after one step must come from
    // the clip.
    go->transform()->SetLocalPosition({-1, 5, 0});
    // The object and player are shared by the rows, so the previous run is ended before a new clip
    // of the same name replaces the old.
    player->Stop();
    PlayDefault(clip);
    Step(0.25f);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{0, 5, 0})) << "the start shows first";
    StepFrames(c.steps, 0.25f);
    const std::string what = "mode " + std::to_string(static_cast<int>(c.mode)) + " after " + std::to_string(c.steps);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, c.x) << what;
    EXPECT_EQ(go->transform()->localPosition().y, 5) << what;  // not animated: kept
    EXPECT_EQ(player->isPlaying(), c.playing) << what;
    EXPECT_DOUBLE_EQ(State("Move").time, c.time) << what;
  }
}

TEST_F(ClipPlayerTest, EventsFireInOrderAsPlaybackCrossesThem) {
  PlayDefault(MakeClip("Beat", 1, W::Loop,
                       {{0, "Ping", "start"}, {0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}, {1, "Tick", "ignored"}}));
  Step(0.1f);
  EXPECT_EQ(listener->Heard(), "Ping:start");  // the start fires when shown
  listener->heard.clear();
  Step(0.6f);  // two in one frame
  EXPECT_EQ(listener->Heard(), "Ping:a Pong:b");
  listener->heard.clear();
  Step(0.6f);  // 0.6 -> 1.2: the end, then the next pass's start
  EXPECT_EQ(listener->Heard(), "Tick: Ping:start");
  listener->heard.clear();
  // From 1.2 the step crosses 1.25 and 1.5, the end and start at 2, then 2.25, 2.5 and the end and
  // start at 3. The end of a pass fires before the start of the next, though both fall on one
  // moment.
  Step(2.f);  // 1.2 -> 3.2: two more passes
  EXPECT_EQ(listener->Heard(), "Ping:a Pong:b Tick: Ping:start Ping:a Pong:b Tick: Ping:start");
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(ClipPlayerTest, BackwardsPlaybackFiresInReverseAndEndsAtTheStart) {
  PlayDefault(MakeClip("Rewind", 1, W::Once, {{0, "Ping", "0"}, {0.5f, "Ping", "half"}, {1, "Ping", "end"}}));
  // Set after Play, which starts at 0; a negative speed has to begin at the end to have anything
  // to play.
  State("Rewind").time = 1;
  State("Rewind").speed = -1;
  Step(0.25f);
  EXPECT_EQ(listener->Heard(), "Ping:end");
  // Goes from 1 to 0.25, crossing 0.5; the event at the end has fired already and does not repeat.
  Step(0.75f);
  EXPECT_EQ(listener->Heard(), "Ping:end Ping:half");
  EXPECT_TRUE(player->isPlaying());
  Step(0.25f);
  EXPECT_EQ(listener->Heard(), "Ping:end Ping:half Ping:0");
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(ClipPlayerTest, PingPongFiresOnTheWayOutAndBack) {
  PlayDefault(MakeClip("Swing", 1, W::PingPong, {{0, "Ping", "0"}, {0.5f, "Ping", "mid"}, {1, "Ping", "turn"}}));
  Step(0.25f);
  // Two seconds make one trip out and back. The event at the turn fires once, although the time
  // touches it from both sides.
  StepFrames(8, 0.25f);  // out, back, and at the start again
  EXPECT_EQ(listener->Heard(), "Ping:0 Ping:mid Ping:turn Ping:mid Ping:0");
}

// What a receiver does to the playback takes effect at once.
TEST_F(ClipPlayerTest, AReceiverMayStopOrSwitchTheClip) {
  auto beat = MakeClip("Beat", 1, W::Loop, {{0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}, {0.75f, "Ping", "c"}});
  auto other = MakeClip("Other", 1, W::Once, {{0, "Tick", ""}});
  player->SetClips({beat, other});
  PlayDefault(beat);
  Step(0.1f);
  // Runs inside the player's own step, while events b and c of that step are still waiting.
  listener->then = [&](const std::string& name) {
    if (name == "Ping") player->Stop();
  };
  Step(1.f);
  EXPECT_EQ(listener->Heard(), "Ping:a");
  EXPECT_FALSE(player->isPlaying());
  EXPECT_DOUBLE_EQ(State("Beat").time, 0);

  listener->heard.clear();
  listener->then = [&](const std::string& name) {
    if (name == "Pong") player->Play("Other");
  };
  // Stop rewound the clip, so this run starts from 0 and takes the showing step again.
  player->Play();
  Step(0.1f);
  Step(1.f);
  EXPECT_EQ(listener->Heard(), "Ping:a Pong:b");  // "c" belongs to the stopped run
  EXPECT_TRUE(player->IsPlaying("Other"));
  Step(0.1f);
  EXPECT_EQ(listener->Heard(), "Ping:a Pong:b Tick:");  // the new clip starts in the next frame
}

TEST_F(ClipPlayerTest, AReceiverMayRestartTheSameClip) {
  PlayDefault(MakeClip("Beat", 1, W::Once, {{0, "Tick", ""}, {0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}}));
  Step(0.1f);
  // The clip is the same before and after, so its name cannot tell the runs apart; b still belongs
  // to the old run and must be dropped.
  listener->then = [&](const std::string& name) {
    if (name == "Ping") {
      player->Stop();
      player->Play();
    }
  };
  Step(0.6f);
  EXPECT_EQ(listener->Heard(), "Tick: Ping:a");
  listener->then = nullptr;
  // The restarted run shows its start here, which fires the event at 0 a second time.
  Step(0.1f);
  EXPECT_EQ(listener->Heard(), "Tick: Ping:a Tick:");
}

TEST_F(ClipPlayerTest, AReceiverMayDestroyTheObjectOrThePlayer) {
  PlayDefault(MakeClip("Beat", 1, W::Loop, {{0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}}));
  Step(0.1f);
  // Destroys the object holding both the player that is stepping and the listener being called, so
  // neither may be touched after the call returns.
  listener->then = [&](const std::string&) { Object::DestroyImmediate(go); };
  // Turns false when the listener is destroyed, which lets the test ask without using the dead
  // pointer.
  Ref<Listener> heard(listener);
  Step(1.f);
  EXPECT_FALSE(heard);  // gone after the first event; nothing else ran on it
  Step(1.f);

  auto* again = SceneObject::Create("Again");
  auto* l2 = again->AddComponent<Listener>();
  auto* p2 = again->AddComponent<ClipPlayer>();
  p2->SetClip(MakeClip("Beat", 1, W::Loop, {{0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}}));
  p2->Play();
  Step(0.1f);
  // Only the player goes this time; the listener lives on and can show that event b did not
  // follow.
  l2->then = [&](const std::string&) { Object::DestroyImmediate(p2); };
  Step(1.f);
  EXPECT_EQ(l2->Heard(), "Ping:a");
  Step(1.f);
  EXPECT_EQ(l2->Heard(), "Ping:a");
}

TEST_F(ClipPlayerTest, AReceiverTurningThePlayerOffHoldsTheClipWhereItIs) {
  PlayDefault(MakeClip("Beat", 1, W::Loop, {{0.25f, "Ping", "a"}, {0.5f, "Pong", "b"}}));
  Step(0.1f);
  listener->then = [&](const std::string&) { player->SetEnabled(false); };
  // The time has already moved by the whole step when the event fires, so it is held at 0.6, not
  // at the event's 0.25. Event b is passed over.
  Step(0.6f);
  EXPECT_EQ(listener->Heard(), "Ping:a");
  StepFrames(3, 0.5f);
  EXPECT_NEAR(State("Beat").time, 0.6, 1e-6);  // held while off
  listener->then = nullptr;
  player->SetEnabled(true);
  // Goes on from 0.6 at once, without a new showing step: 0.6 + 0.1 = 0.7.
  Step(0.1f);
  EXPECT_TRUE(player->IsPlaying("Beat"));
  EXPECT_NEAR(State("Beat").time, 0.7, 1e-6);

  // An inactive object holds the time just as a disabled player does.
  go->SetActive(false);
  Step(0.5f);
  EXPECT_NEAR(State("Beat").time, 0.7, 1e-6);
}

TEST_F(ClipPlayerTest, AnEventNoComponentTakesIsReportedOncePerName) {
  PlayDefault(MakeClip("Beat", 1, W::Loop, {{0.25f, "labels", "hit"}, {0.5f, "Ping", "a"}}));
  Step(0.1f);
  // Three passes cross the untaken event three times and the log keeps one line; the other event
  // still arrives on each pass.
  StepFrames(3, 1.f);
  EXPECT_EQ(listener->Heard(), "Ping:a Ping:a Ping:a");
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"ClipPlayer of 'Boss': no component takes the event 'labels' of clip 'Beat'"});
}

TEST_F(ClipPlayerTest, AddedEventsGoToThePlayersOwnCopyOfTheDefaultClip) {
  auto shared = MakeClip("Boss-idle", 1, W::Loop, {{0.5f, "Ping", "asset"}});
  auto* other = SceneObject::Create("Other")->AddComponent<ClipPlayer>();
  other->SetClip(shared);
  player->SetClip(shared);
  // The clip is shared with another player, so the first addition makes a copy and becomes the
  // default; the shared clip keeps its single event.
  ASSERT_TRUE(player->AddEvent({0, "Pong", "added"}));
  AnimationClip* own = player->clip().get();
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->name, "Boss-idle");
  EXPECT_EQ(shared->events().size(), 1u);
  EXPECT_EQ(other->clip(), shared);
  ASSERT_TRUE(player->AddEvent({0.75f, "Ping", "more"}));
  EXPECT_EQ(player->clip().get(), own);  // its own already: changed in place
  EXPECT_EQ(own->events().size(), 3u);

  player->Play();
  Step(0.1f);
  Step(0.9f);
  // The added events take their places by time, 0, 0.5 and 0.75, not in the order they were added.
  EXPECT_EQ(listener->Heard(), "Pong:added Ping:asset Ping:more");

  EXPECT_FALSE(player->AddEvent({0.5f, "", "nameless"}));
  auto* bare = SceneObject::Create("Bare")->AddComponent<ClipPlayer>();
  // Refused because this player has no default clip to copy and add to.
  EXPECT_FALSE(bare->AddEvent({0, "Ping", ""}));
}

TEST_F(ClipPlayerTest, PlayAutomaticallyStartsTheDefaultWhenEnabled) {
  auto clip = MakeClip("Idle", 1, W::Loop, {{0, "Tick", ""}});
  for (bool automatic : {true, false}) {
    // Built outside the scene so that the flag and the clip are set before the player is first
    // enabled.
    auto detached = SceneObject::CreateDetached("Spawned");
    detached->AddComponent<Listener>();
    auto* p = detached->AddComponent<ClipPlayer>();
    p->playAutomatically = automatic;
    p->SetClip(clip);
    // Taken before the move below, which leaves detached empty.
    SceneObject* spawned = detached.get();
    player_->activeScene()->AddRootObject(std::move(detached));
    Step(0.1f);
    EXPECT_EQ(p->isPlaying(), automatic);
    EXPECT_EQ(spawned->GetComponent<Listener>()->Heard(), automatic ? "Tick:" : "");
  }
}

TEST_F(ClipPlayerTest, ClipsAreKnownByNameAndReplacedByName) {
  auto a = MakeClip("A", 1, W::Once);
  auto a2 = MakeClip("A", 2, W::Once);
  auto b = MakeClip("B", 1, W::Once);
  // The null entry is skipped and a2 takes the place of a under the same name, leaving two clips.
  player->SetClips({a, nullptr, b, a2});
  EXPECT_EQ(player->clipCount(), 2);
  EXPECT_EQ(player->GetClip("A"), a2.get());  // the later one of a name
  player->SetClip(b);
  // The name belongs to the clip itself, so another name needs a copy; renaming a would change it
  // for its other holders.
  EXPECT_TRUE(player->AddClip(a, "Renamed"));
  ASSERT_NE(player->GetClip("Renamed"), nullptr);
  EXPECT_NE(player->GetClip("Renamed"), a.get());  // a copy under the new name
  EXPECT_EQ(a->name, "A");
  EXPECT_FALSE(player->AddClip(nullptr, "X"));
  EXPECT_FALSE(player->AddClip(a, ""));
  // Replaces the whole list, so the renamed copy goes as well as b.
  player->SetClips({a});
  EXPECT_EQ(player->clip(), nullptr);  // "B" is gone, and with it the default
  EXPECT_FALSE(player->Play());
}

}  // namespace
