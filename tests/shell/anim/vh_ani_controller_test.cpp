// The animation controller as scripts and clip events use it: clips named
// after their object, the frame actions that clip events call by name, and
// the two script callbacks.
#include "shell/anim/vh_ani_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/animation/clip_player.h"
#include "framework/facade.h"
#include "framework/sound_manager.h"
#include "shell/ui/script_bound_fixture.h"

using namespace engine;

namespace {

// Builds a "Boss" with three animated children, so a test can tell whether an action reached the
// boss, the named child or nothing. The script globals boss, shots and outs are set up afresh for
// each test.
class AniControllerTest : public scriptbound::ScriptBoundTest {
 protected:
  AniControllerTest() {
    sound = framework::Facade::Instance().AddManager<framework::SoundManager>(framework::ManagerName::Sound);
    // The boss also owns a clip called "arm-swing", as the arm does. If gotoAndPlay played the
    // child's clip on the wrong object, it would therefore show.
    boss = Animated(canvas, "Boss", {"Boss-idle", "Boss-attack", "swing", "arm-swing"}, 0, 0, 400, 400);
    arm = Animated(boss, "arm", {"arm-swing", "arm-idle"}, 0, 0, 100, 100);
    // The size of 120 by 60 sets the limits that the particle test checks.
    burst = Animated(boss, "particle_burst", {"glow"}, 100, 100, 120, 60);
    particle = MakeBox(burst, "particle", 100, 100, 10, 10);
    // Built like "particle_burst" but without the prefix in its name, as the counterpart whose
    // particle must stay put.
    plain = Animated(boss, "burst", {"glow"}, 300, 300, 50, 50);
    MakeBox(plain, "particle", 300, 300, 10, 10);
    Run(R"(
      boss = SceneObject.Find("Boss"):GetComponent("VHAniController")
      shots, outs = 0, 0
    )");
  }

  // A box with a clip player (the first clip its default) and a controller.
  SceneObject* Animated(SceneObject* parent, const char* name, std::vector<std::string> clips, float x, float y,
                        float w, float h) {
    SceneObject* go = MakeBox(parent, name, x, y, w, h);
    auto* player = go->AddComponent<ClipPlayer>();
    // Keeps the players silent until a test starts them, so Playing begins as "".
    player->playAutomatically = false;
    for (const std::string& clipName : clips) {
      auto clip = std::make_shared<AnimationClip>(clipName);
      clip->SetLength(1);
      // The clips last one second. Looping keeps them playing however long a test steps, so only a
      // stop or another clip ends them.
      clip->wrapMode = AnimationClip::WrapMode::Loop;
      player->AddClip(clip, clipName);
    }
    // The clip list must not be empty, because front is taken unchecked.
    player->SetClip(player->clips().front());
    // Added last on purpose: the controller looks for a ClipPlayer when it is added and does not
    // notice one that comes later.
    go->AddComponent<shell::VHAniController>();
    return go;
  }
  static ClipPlayer* PlayerOf(SceneObject* go) { return go->GetComponent<ClipPlayer>(); }
  // The clip that plays on `go`, or "".
  static std::string Playing(SceneObject* go) {
    // Gives the first playing state only, so a second clip playing at the same time would go
    // unnoticed.
    for (const ClipState& s : PlayerOf(go)->states())
      if (s.playing) return s.name();
    return "";
  }

  framework::SoundManager* sound = nullptr;
  SceneObject* boss = nullptr;
  SceneObject* arm = nullptr;
  SceneObject* burst = nullptr;
  SceneObject* particle = nullptr;
  SceneObject* plain = nullptr;
};

TEST_F(AniControllerTest, TheControllerFindsThePlayerOfItsObject) {
  Run(R"(assert(boss.ani == SceneObject.Find("Boss"):GetComponent("ClipPlayer")))");
  auto* later = MakeBox(canvas, "Later", 0, 0, 10, 10);
  auto* controller = later->AddComponent<shell::VHAniController>();
  later->AddComponent<ClipPlayer>();
  EXPECT_EQ(controller->ani.Get(), nullptr);  // added after the controller: not seen
  // Scripts may hand it one, or take it away.
  Run(R"(
    local later = SceneObject.Find("Later"):GetComponent("VHAniController")
    later.ani = SceneObject.Find("arm"):GetComponent("ClipPlayer")
    later:playAnimation("swing")   -- Later-swing: the arm's player has none
    later:gotoAndPlay("arm-idle")
    boss.ani = nil
    boss:playAnimation("idle")
    boss:Play()
  )");
  EXPECT_EQ(Playing(arm), "arm-idle");
  EXPECT_EQ(Playing(boss), "");
}

TEST_F(AniControllerTest, PlayAnimationPlaysTheObjectsClipAndRestartsAPlayingOne) {
  Run(R"(boss:playAnimation("idle"))");
  EXPECT_EQ(Playing(boss), "Boss-idle");
  // The first step after a start leaves the clip at time 0, so only the second step counts. That
  // gives about 0.25, hence the bound of 0.2 below.
  Step(0.5f);
  Step(0.25f);
  const double before = PlayerOf(boss)->GetState("Boss-idle")->time;
  EXPECT_GT(before, 0.2);
  Run(R"(boss:playAnimation("idle"))");
  // No step lies between the call and this check, so exactly 0 can be expected.
  EXPECT_EQ(PlayerOf(boss)->GetState("Boss-idle")->time, 0);  // from its start again
  EXPECT_EQ(Playing(boss), "Boss-idle");
  Run(R"(boss:playAnimation("missing"))");  // no clip Boss-missing: the idle goes on
  EXPECT_EQ(Playing(boss), "Boss-idle");
  Run(R"(boss:playAnimation("attack"))");
  EXPECT_EQ(Playing(boss), "Boss-attack");
}

TEST_F(AniControllerTest, LabelsCallTheShootCallbackOnHitOrShootCaseSensitively) {
  struct Case {
    const char* text;
    int shots;
  };
  // The words are searched for anywhere in the text: "big_hit" contains "hit" and "shoot2"
  // contains "shoot". Other spellings in capitals do not match.
  const Case cases[] = {{"big_hit", 1}, {"shoot2", 1}, {"hit", 1}, {"Hit", 0}, {"SHOOT", 0}, {"", 0}, {"walk", 0}};
  for (const Case& c : cases) {
    Run("shots = 0; boss.shootCallBack = function() shots = shots + 1 end");
    boss->SendMessage("labels", c.text);
    Run("assert(shots == " + std::to_string(c.shots) + ", 'labels " + c.text + ": ' .. shots)");
  }
  Run("boss.shootCallBack = nil");
  // SendMessage still reports true, since the controller has the method even when there is no
  // callback to run.
  EXPECT_TRUE(boss->SendMessage("labels", "hit"));  // no callback: nothing happens
}

TEST_F(AniControllerTest, StopStopsAChildOrThisObjectThenCallsTheOutCallback) {
  struct Case {
    const char* path;
    bool bossStops, armStops;
  };
  // Only a child that is found is stopped in place of the boss. Empty text, blanks and an unknown
  // name like "nobody" all fall back to the boss itself, and the callback runs once in each case.
  const Case cases[] = {{"", true, false}, {"  ", true, false}, {"nobody", true, false}, {"arm", false, true}};
  for (const Case& c : cases) {
    // Both are started again for each case, because the case before stopped one of them.
    PlayerOf(boss)->Play("Boss-idle");
    PlayerOf(arm)->Play("arm-idle");
    Run("outs = 0; boss.outCallBack = function() outs = outs + 1 end");
    boss->SendMessage("stop", c.path);
    EXPECT_EQ(Playing(boss).empty(), c.bossStops) << "stop '" << c.path << "'";
    EXPECT_EQ(Playing(arm).empty(), c.armStops) << "stop '" << c.path << "'";
    Run(std::string("assert(outs == 1, 'stop ") + c.path + "')");
  }
}

TEST_F(AniControllerTest, StopWithoutATextAndStopStopEverythingWithoutTheCallback) {
  Run("boss.outCallBack = function() outs = outs + 1 end");
  PlayerOf(boss)->Play("Boss-idle");
  // Sent without a text, unlike the cases above, where even an empty text counts as one and runs
  // the callback.
  boss->SendMessage("Stop");
  EXPECT_EQ(Playing(boss), "");
  PlayerOf(boss)->Play("Boss-idle");
  Run("boss:stop()");
  EXPECT_EQ(Playing(boss), "");
  Run("assert(outs == 0)");
}

TEST_F(AniControllerTest, GotoAndPlayPlaysAChildsAnimationOrOneOfThisObjectsClips) {
  struct Case {
    const char* text;
    const char* boss;
    const char* arm;
  };
  // The text before "=" names the child and the text after it the animation, so "arm=swing" plays
  // "arm-swing" on the arm. There is no fallback as with stop: "nobody=swing" plays nothing,
  // although the boss has a clip "swing".
  const Case cases[] = {
      {"arm=swing", "", "arm-swing"},  // the child's own name prefixes its clip
      {"swing", "swing", ""},          // no prefix on this object
      {"arm=missing", "", ""},
      {"nobody=swing", "", ""},
      {"idle", "", ""},  // this object has Boss-idle, not idle
  };
  for (const Case& c : cases) {
    // Clears what the previous case started, which would otherwise loop on and spoil the expected
    // "".
    PlayerOf(boss)->Stop();
    PlayerOf(arm)->Stop();
    boss->SendMessage("gotoAndPlay", c.text);
    EXPECT_EQ(Playing(boss), c.boss) << c.text;
    EXPECT_EQ(Playing(arm), c.arm) << c.text;
  }
}

TEST_F(AniControllerTest, PlayStartsAChildsDefaultClipAndPlaysThisObjects) {
  boss->SendMessage("play", "arm");
  EXPECT_EQ(Playing(arm), "arm-swing");
  // Blank text or an unknown child starts nothing, whereas stop would turn to the boss in the same
  // cases.
  boss->SendMessage("play", " ");
  boss->SendMessage("play", "nobody");
  EXPECT_EQ(Playing(boss), "");
  boss->SendMessage("Play");
  EXPECT_EQ(Playing(boss), "Boss-idle");
}

TEST_F(AniControllerTest, PlayOfAParticleChildMovesItsParticleInsideTheChildFirst) {
  // Taken before any message is sent, to compare with at the end.
  const Vector3 plainParticle = plain->transform()->Find("particle")->localPosition();
  // The controller draws its places from this shared source. The fixed seed makes the run
  // repeatable, so the check that two places differ cannot fail by chance.
  Random::Source().Seed(7);
  std::vector<Vector3> placed;
  for (int i = 0; i < 50; ++i) {
    boss->SendMessage("play", "particle_burst");
    const Vector3 p = particle->transform()->localPosition();
    // The place is relative to the child and must lie within its 120 by 60 box, edges included.
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 120);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 60);
    EXPECT_EQ(p.z, 0);
    placed.push_back(p);
  }
  EXPECT_EQ(Playing(burst), "glow");
  EXPECT_NE(placed[0].x, placed[1].x);
  // The same seed, the same places.
  Random::Source().Seed(7);
  // The first draw after seeding again must equal placed[0]; an extra draw added before the
  // placement would go unnoticed here, but a change in the source used would not.
  boss->SendMessage("play", "particle_burst");
  EXPECT_EQ(particle->transform()->localPosition().x, placed[0].x);
  EXPECT_EQ(particle->transform()->localPosition().y, placed[0].y);
  boss->SendMessage("play", "burst");  // no "particle_" prefix: nothing moves
  EXPECT_EQ(plain->transform()->Find("particle")->localPosition().x, plainParticle.x);
  EXPECT_EQ(Playing(plain), "glow");
}

TEST_F(AniControllerTest, PlaySoundPlaysTheNamedSoundEffect) {
  struct Case {
    const char* text;
    const char* played;  // null: nothing
  };
  // The name is what follows the slash. Without a slash, or with nothing after it, no sound is
  // played; an empty part before it, as in "/drum", does no harm.
  const Case cases[] = {{"sfx/coin", "coin"}, {"coin", nullptr}, {"/drum", "drum"}, {"sfx/", nullptr}};
  for (const Case& c : cases) {
    // The list of played sounds grows over the cases, so each one is measured against the count
    // just before it.
    const size_t before = sound->played().size();
    boss->SendMessage("playSound", c.text);
    if (!c.played) {
      EXPECT_EQ(sound->played().size(), before) << c.text;
      continue;
    }
    ASSERT_EQ(sound->played().size(), before + 1) << c.text;
    EXPECT_EQ(sound->played().back().name, c.played);
    EXPECT_FALSE(sound->played().back().background);
  }
}

// A clip's timed events reach the frame actions as playback crosses them.
TEST_F(AniControllerTest, ClipEventsCallTheFrameActionsAtTheirTimes) {
  AnimationClip* attack = PlayerOf(boss)->GetClip("Boss-attack");
  // Keeps the clip from wrapping round and reaching its events a second time.
  attack->wrapMode = AnimationClip::WrapMode::Once;
  attack->AddEvent({0.25f, "labels", "hit"});
  attack->AddEvent({0.5f, "playSound", "sfx/coin"});
  attack->AddEvent({0.5f, "gotoAndPlay", "arm=swing"});
  attack->AddEvent({0.9f, "stop", ""});
  Run(R"(
    boss.shootCallBack = function() shots = shots + 1 end
    boss.outCallBack = function() outs = outs + 1 end
    boss:playAnimation("attack")
  )");
  // The event at 0.25 is crossed by the fourth step, from 0.2 to 0.3, and must be delivered
  // although no step lands on it.
  for (int i = 0; i < 4; ++i) Step(0.1f);  // t = 0, 0.1, 0.2, 0.3
  Run("assert(shots == 1 and outs == 0)");
  EXPECT_TRUE(sound->played().empty());
  // These steps bring the clip to about 0.6, past both events at 0.5, so the sound and the arm's
  // clip must have started.
  for (int i = 0; i < 3; ++i) Step(0.1f);
  ASSERT_EQ(sound->played().size(), 1u);
  EXPECT_EQ(sound->played()[0].name, "coin");
  EXPECT_EQ(Playing(arm), "arm-swing");
  // Passing 0.9 delivers stop with an empty text, which stops the boss itself and calls the out
  // callback once.
  for (int i = 0; i < 5; ++i) Step(0.1f);
  Run("assert(shots == 1 and outs == 1)");
  EXPECT_EQ(Playing(boss), "");
}

TEST_F(AniControllerTest, ACallbackMayDestroyThePlayingObject) {
  // All three events share one time, so a single step has to deliver them in a row. The first
  // destroys the boss, and with it the player that is handing them out.
  AnimationClip* attack = PlayerOf(boss)->GetClip("Boss-attack");
  attack->AddEvent({0.25f, "labels", "hit"});
  attack->AddEvent({0.25f, "stop", ""});
  attack->AddEvent({0.25f, "playSound", "sfx/coin"});
  Run(R"(
    boss.shootCallBack = function() Object.DestroyImmediate(SceneObject.Find("Boss")) end
    boss.outCallBack = function() outs = outs + 1 end
    boss:playAnimation("attack")
  )");
  for (int i = 0; i < 5; ++i) Step(0.1f);
  // Looked up by name, since the fixture's boss pointer must not be used once the object is
  // destroyed.
  EXPECT_EQ(SceneObject::Find("Boss"), nullptr);
  Run("assert(outs == 0)");  // the events after the one that destroyed it are not delivered
  EXPECT_TRUE(sound->played().empty());
  // The script variable still refers to the destroyed controller. Calling it must raise an error
  // that names the type, not pass silently.
  Run(R"(expect_error(function() boss:playAnimation("idle") end, "VHAniController"))");
}

}  // namespace
