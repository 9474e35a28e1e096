// Timed clip events reaching script functions by name, as scripts register
// them through a panel's LuaBehaviour and as clip playback crosses them.
#include "shell/ui/animation_event_manager.h"

#include <memory>

#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/animation/clip_player.h"
#include "script_bound_fixture.h"
#include "shell/ui/lua_behaviour.h"

using namespace engine;

namespace {

// Registers script functions for named clip events and plays the clip to see which of them are
// called. A call to AddEvent on the panel's LuaBehaviour can give the chest an
// AnimationEventManager and put a timed event on its clip; when playback crosses that time, the
// function stored under the name receives the object and its table. The Lua function record builds
// handlers that append to the shared calls table, which later chunks inspect.
class AnimationEventTest : public scriptbound::ScriptBoundTest {
 protected:
  AnimationEventTest() {
    MakeBox(canvas, "ShopPanel", 0, 0, 1920, 1080)->AddComponent<shell::LuaBehaviour>();
    chest = MakeBox(canvas, "Chest", 0, 0, 100, 100);
    player = chest->AddComponent<ClipPlayer>();
    // Playback has to wait for PlayThrough, so that handlers are registered before the clip passes
    // their times.
    player->playAutomatically = false;
    auto open = std::make_shared<AnimationClip>("open");
    open->SetLength(1);
    player->SetClip(open);
    // Has no ClipPlayer, for the case of an object that cannot play events.
    MakeBox(canvas, "Still", 200, 0, 100, 100);
    Run(R"(
      calls = {}
      lb = SceneObject.Find("ShopPanel"):GetComponent("LuaBehaviour")
      chest = SceneObject.Find("Chest")
      function record(tag) return function(go, t) table.insert(calls, {tag = tag, go = go, t = t}) end end
    )");
  }
  // Plays the default clip through its length.
  void PlayThrough() {
    player->Play();
    // 12 frames of 0.1 s make 1.2 s, enough to pass the end of the 1 s clip even with rounding in
    // the sum.
    for (int i = 0; i < 12; ++i) Step(0.1f);
  }
  SceneObject* chest = nullptr;
  ClipPlayer* player = nullptr;
};

TEST_F(AnimationEventTest, TheFirstRegistrationOfANameIsCalledWithItsTableWhenPlaybackCrossesIt) {
  Run(R"(
    lb:AddEvent(chest, "OnOpened", record("first"), {coins = 5}, 0.5)
    lb:AddEvent(chest, "OnOpened", record("second"), {coins = 9}, 0.25)
  )");
  ASSERT_EQ(player->clip()->events().size(), 1u);  // only the call that made the manager adds a clip event
  EXPECT_EQ(player->clip()->events()[0].time, 0.5f);
  PlayThrough();
  // The single event at 0.5 s calls the first function with its 5 coins; the second registration
  // replaces neither the function, the table nor the time.
  Run(R"(
    assert(#calls == 1, #calls)
    assert(calls[1].tag == "first" and calls[1].go == chest and calls[1].t.coins == 5)
  )");
}

TEST_F(AnimationEventTest, AHandlerWithoutATableGetsNil) {
  // The time stands directly after the function here, in the place where other calls pass the
  // table.
  Run(R"(lb:AddEvent(chest, "OnOpened", function(go, t) calls.n = select("#", go, t); calls.t = t end, 0.5))");
  PlayThrough();
  Run(R"(assert(calls.n == 2 and calls.t == nil))");
}

TEST_F(AnimationEventTest, NamesWithoutAClipEventOrHandlerCallNothing) {
  // A call needs both halves: OnLater has a handler but no clip event, and NeverRegistered has a
  // clip event at 0.8 s but no handler.
  Run(R"(
    lb:AddEvent(chest, "OnOpened", record("opened"), 0.5)
    lb:AddEvent(chest, "OnLater", record("later"), 0.75)   -- the manager exists: no new clip event
    lb:AddEvent(chest, "OnLater", record("later2"))
    chest:GetComponent("ClipPlayer"):AddEvent(0.8, "Event", "NeverRegistered")
  )");
  PlayThrough();
  Run(R"(assert(#calls == 1 and calls[1].tag == "opened"))");
  EXPECT_FALSE(log.Contains("NeverRegistered")) << luatest::Joined(log);
}

TEST_F(AnimationEventTest, ObjectsWithoutAPlayerOrWithoutAManagerGetNothing) {
  // Each call lacks one thing: the first a ClipPlayer, the next two a time, the fourth an object
  // and the last a function. None may leave a manager or a clip event behind.
  Run(R"(
    local still = SceneObject.Find("Still")
    lb:AddEvent(still, "OnOpened", record("x"), 0.5)
    lb:AddEvent(chest, "OnOpened", record("x"))            -- no time, no manager yet
    lb:AddEvent(chest, "OnOpened", record("x"), {})
    lb:AddEvent(nil, "OnOpened", record("x"), 0.5)
    lb:AddEvent(chest, "OnOpened", nil, 0.5)
  )");
  EXPECT_EQ(SceneObject::Find("Still")->GetComponent<shell::AnimationEventManager>(), nullptr);
  EXPECT_EQ(chest->GetComponent<shell::AnimationEventManager>(), nullptr);
  EXPECT_TRUE(player->clip()->events().empty());
}

TEST_F(AnimationEventTest, AHandlerMayDestroyTheObjectItIsCalledFor) {
  // DestroyImmediate takes the object away, with its player and manager, while the event is still
  // being delivered. Setting calls.done afterwards shows that the handler ran to its end.
  Run(R"(
    lb:AddEvent(chest, "OnOpened", function(go) Object.DestroyImmediate(go); calls.done = true end, 0.5)
  )");
  // The player pointer is stale once the handler has run; PlayThrough uses it only before its
  // first frame.
  PlayThrough();
  Run(R"(assert(calls.done))");
  EXPECT_EQ(SceneObject::Find("Chest"), nullptr);
}

}  // namespace
