// Clip players as scripts see them: playing by name, the clips and their
// states, events added at run time, and clear errors for unknown clips.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/animation/clip_player.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

using namespace engine;

namespace {

// Takes the clip events the scripts add.
class Relay : public Behaviour {
  APPCRADLE_OBJECT(Relay, Behaviour)
 public:
  std::string heard;
};

// Each test starts from one "Boss" object carrying both the player and the relay, so an event
// fired by the player's clips has a receiver on the same object.
class AnimationLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    // Raised well above the 1 s step used below, so that a long step is not cut down to a smaller
    // maximum.
    player_->mutableTime().maximumDeltaTime = 100;
    // Appends each text after a space, except the first, so heard records the events in firing
    // order, for example "OnStart OnMiddle".
    RegisterComponent<Relay>().Message(
        "Event", [](Relay& r, std::string_view text) { r.heard += (r.heard.empty() ? "" : " ") + std::string(text); });
    SceneObject* boss = SceneObject::Create("Boss", true);
    relay = boss->AddComponent<Relay>();
    player = boss->AddComponent<ClipPlayer>();
    auto idle = std::make_shared<AnimationClip>("Boss-idle");
    idle->SetLength(2);
    idle->wrapMode = AnimationClip::WrapMode::Loop;
    auto hit = std::make_shared<AnimationClip>("Boss-hit");
    hit->SetLength(0.5f);
    // The order matters: scripts read it back as clips[1] idle and clips[2] hit. Idle is also set
    // as the default clip, which Play() without a name uses.
    player->SetClips({idle, hit});
    player->SetClip(idle);
  }
  Relay* relay = nullptr;
  ClipPlayer* player = nullptr;
};

TEST_F(AnimationLuaTest, ScriptsPlayStopAndReadClipsByName) {
  // Play() returns false both with no default clip and with an unknown name, and raises no error
  // in either case. Playing "Boss-hit" ends "Boss-idle", so stopping the hit clip alone leaves
  // nothing playing.
  Run(R"lua(
    local ani = SceneObject.Find("Boss"):GetComponent("ClipPlayer")
    assert(ani.clipCount == 2 and not ani.isPlaying)
    assert(ani.clip.name == "Boss-idle" and ani.clip.length == 2)
    assert(ani.clip.wrapMode == AnimationClip.WrapMode.Loop)
    assert(ani:GetClip("Boss-hit").name == "Boss-hit")
    assert(ani:GetClip("Boss-run") == nil)
    local list = ani.clips
    assert(#list == 2 and list[1].name == "Boss-idle" and list[2].name == "Boss-hit")
    ani.clip = list[2]
    assert(ani.clip.name == "Boss-hit")
    ani.clip = nil
    assert(ani.clip == nil and not ani:Play())
    ani.clip = list[1]
    ani.playAutomatically = false
    assert(ani:Play() and ani:IsPlaying("Boss-idle"))
    assert(ani:Play("Boss-hit") and not ani:IsPlaying("Boss-idle"))
    assert(not ani:Play("Boss-run"))
    ani:Stop("Boss-hit")
    assert(not ani.isPlaying)
    ani:Play()
    ani:SetSpeed("Boss-idle", 2)
    assert(ani:GetSpeed("Boss-idle") == 2)
  )lua");
  EXPECT_TRUE(log.Contains("ClipPlayer of 'Boss': no clip named 'Boss-run' to play"));
  Step(0.1f);   // shows the start
  // The first step leaves the clip at time 0, so only this one counts: 0.25 s at speed 2 is 0.5 s,
  // or 0.25 of the 2 s clip.
  Step(0.25f);  // at speed 2
  Run(R"lua(
    local ani = SceneObject.Find("Boss"):GetComponent("ClipPlayer")
    assert(ani:GetTime("Boss-idle") == 0.5, ani:GetTime("Boss-idle"))
    assert(ani:GetNormalizedTime("Boss-idle") == 0.25)
    assert(ani:GetLength("Boss-hit") == 0.5)
    ani:SetNormalizedTime("Boss-idle", 0.75)
    assert(ani:GetTime("Boss-idle") == 1.5)
    ani:SetTime("Boss-idle", 0)
    ani:Stop()
    assert(not ani.isPlaying)
  )lua");
}

TEST_F(AnimationLuaTest, UnknownClipsAndBadArgumentsAreErrorsForTheScript) {
  // Unlike Play, which logs and returns false, reading or setting the state of an unknown clip
  // raises an error that names both the object and the clip.
  Run(R"lua(
    local ani = SceneObject.Find("Boss"):GetComponent("ClipPlayer")
    expect_message(function() ani:GetTime("Boss-run") end, "ClipPlayer of 'Boss' has no clip named 'Boss-run'")
    expect_message(function() ani:SetSpeed("nope", 1) end, "ClipPlayer of 'Boss' has no clip named 'nope'")
    expect_error(function() ani:Play(1, 2) end, "Play")
  )lua");
  EXPECT_EQ(Top(), 0);
}

// The script-bound component's way: an event on the default clip that
// calls "Event" with the handler's name.
TEST_F(AnimationLuaTest, EventsAddedByScriptsFireOnTheirPlayer) {
  Run(R"lua(
    local ani = SceneObject.Find("Boss"):GetComponent("ClipPlayer")
    assert(ani:AddEvent(0, "Event", "OnStart"))
    assert(ani:AddEvent(1, "Event", "OnMiddle"))
    assert(ani.clip.eventCount == 2)
    assert(ani:AddClip(ani:GetClip("Boss-hit"), "Boss-hit2"))
    assert(ani.clipCount == 3)
    ani:Play()
  )lua");
  // The first step shows time 0 and fires the event there. The next second brings the clip to 1,
  // which fires "OnMiddle" but stays short of the loop at 2, so "OnStart" is not heard twice.
  Step(0.1f);
  Step(1.f);
  EXPECT_EQ(relay->heard, "OnStart OnMiddle");
}

}  // namespace
