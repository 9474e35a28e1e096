// Sequences: append, join, insert, intervals, callbacks inside, loops,
// completion and kills, and what a callback inside may do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_service.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Builds sequences of small float tweens, advances the test player's clock by hand and checks
// values, durations and the order of callbacks. Tests chain children onto a sequence, then move
// time with Run, which keeps its own clock in elapsed; Mark makes callbacks that write that clock
// into trace, so one list shows both order and time. Steps are an eighth of a second, which a
// float holds exactly, so the recorded times can be compared as text.
constexpr float kStep = 0.125f;

class SequenceTest : public testsupport::PlayerTest {
 protected:
  // Records "name@time" when a tween or callback of the sequence ends.
  std::function<void()> Mark(const std::string& name) {
    // Copies the name but reads elapsed through this when it fires, so the entry carries the time
    // of the firing step, not the time Mark was called.
    return [this, name] { trace.push_back(name + "@" + std::to_string(elapsed)); };
  }
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) {
      // The clock moves before the step, so a callback fired in the second step is stamped 0.25,
      // the time that step reaches.
      elapsed += kStep;
      Step(kStep);
    }
  }
  std::vector<std::string> trace;
  float elapsed = 0;
};

TEST_F(SequenceTest, AppendJoinInsertIntervalAndCallbacksLandAtTheirTimes) {
  float a = 0, b = 0, c = 0, d = 0;
  Sequence seq = MakeSequence();
  // The timeline: a runs 0 to 0.5, b joins it at 0, the interval ends at 0.75 where cb sits, and c
  // runs 0.75 to 1.25. The two inserts use absolute times and do not move the end.
  seq.Append(TweenTo(a, 1, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("a")))
      .Join(TweenTo(b, 1, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("b")))
      .AppendInterval(0.25f)
      .AppendCallback(Mark("cb"))
      .Append(TweenTo(c, 1, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("c")))
      .Insert(0.25f, TweenTo(d, 1, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("d")))
      .InsertCallback(1.125f, Mark("late"))
      .OnComplete(Mark("seq"));
  EXPECT_FLOAT_EQ(seq.duration(), 1.25f);
  Run(2);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_FLOAT_EQ(d, 0);
  Run(1);
  EXPECT_FLOAT_EQ(d, 0.5f);
  Run(2);
  EXPECT_FLOAT_EQ(c, 0);  // not reached: its start value is not read yet
  c = 0.5f;               // the start value is read when the sequence reaches it
  Run(1);
  EXPECT_FLOAT_EQ(c, 0.5f);
  // Time is now 1.0, halfway through c, which runs from 0.5 to 1: 0.5 + 0.5 * 0.5 = 0.75.
  Run(2);
  EXPECT_FLOAT_EQ(c, 0.75f);
  Run(4);
  EXPECT_FLOAT_EQ(c, 1);
  // Where a and d end in the same step, the one appended first reports first, and the sequence
  // reports after its last child.
  EXPECT_EQ(trace, (std::vector<std::string>{"b@0.250000", "a@0.500000", "d@0.500000", "cb@0.750000", "late@1.125000",
                                             "c@1.250000", "seq@1.250000"}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, AnIntervalAtTheEndLengthensTheSequence) {
  float a = 0;
  Sequence seq = MakeSequence();
  seq.Append(TweenTo(a, 1, 0.25f)).AppendInterval(0.5f).OnComplete(Mark("seq"));
  EXPECT_FLOAT_EQ(seq.duration(), 0.75f);
  Run(5);
  EXPECT_TRUE(trace.empty());
  Run(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"seq@0.750000"}));
}

TEST_F(SequenceTest, ABigStepPlaysEverythingInOrderOnce) {
  float a = 0, b = 0;
  Sequence seq = MakeSequence();
  seq.Append(TweenTo(a, 1, 0.1f).OnComplete(Mark("a")))
      .AppendCallback(Mark("cb"))
      .Append(TweenTo(b, 1, 0.1f).OnComplete(Mark("b")))
      .OnComplete(Mark("seq"));
  // Set by hand because Run only makes steps of 0.125; the single step of 0.3 covers the whole 0.2
  // s timeline.
  elapsed = 0.3f;  // within the longest frame the engine counts
  Step(0.3f);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0.300000", "cb@0.300000", "b@0.300000", "seq@0.300000"}));
}

TEST_F(SequenceTest, LoopsReplayTheChildrenAndTheirCallbacks) {
  float a = 0;
  int callbacks = 0, completions = 0;
  Sequence seq = MakeSequence();
  seq.Append(TweenTo(a, 1, 0.5f).SetEase(Ease::Linear))
      .AppendCallback([&] { ++callbacks; })
      .SetLoops(3)
      .OnComplete([&] { ++completions; });
  // Five steps are 0.625 s: one loop of 0.5 and 0.125 of the next, so a is back at a quarter of
  // its way.
  Run(5);  // a quarter into the second loop
  EXPECT_EQ(callbacks, 1);
  EXPECT_FLOAT_EQ(a, 0.25f);
  Run(10);
  EXPECT_EQ(callbacks, 3);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(a, 1);
}

TEST_F(SequenceTest, KillCompletesWhatIsLeftOrStopsEverything) {
  float a = 0, b = 0, c = 0, e = 0;
  Sequence done = MakeSequence();
  done.Append(TweenTo(a, 1, 1).OnComplete(Mark("a")))
      .AppendCallback(Mark("cb"))
      .Append(TweenTo(b, 1, 1).OnComplete(Mark("b")))
      .OnComplete(Mark("seq"));
  Tween inner = TweenTo(e, 1, 1);
  Sequence stopped = MakeSequence();
  stopped.Append(TweenTo(c, 1, 1)).Append(inner).OnComplete(Mark("stopped"));
  // At 0.25 s the first child of each sequence is under way and the second has not begun, so the
  // kills meet both kinds.
  Run(2);
  done.Kill(true);
  stopped.Kill();
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0.250000", "cb@0.250000", "b@0.250000", "seq@0.250000"}));
  EXPECT_FALSE(inner.IsActive());
  const float cAt = c;
  // 2.5 s, more than the 2 s the stopped sequence had in total, so a child still running would
  // show.
  Run(20);
  EXPECT_EQ(c, cAt);
  EXPECT_EQ(e, 0.f);
  EXPECT_EQ(player().FindService<TweenService>()->ActiveCount(), 0);
}

TEST_F(SequenceTest, ACallbackInsideMayKillTheSequenceOrAddToIt) {
  float a = 0, b = 0;
  Sequence seq = MakeSequence();
  // The callback sits at 0 and runs once the chain is built, so b lands after a, at 0.25 to 0.5,
  // and four steps just reach its end.
  seq.AppendCallback([&] {
       seq.Append(TweenTo(b, 1, 0.25f).SetEase(Ease::Linear));  // grows the timeline from inside
     })
      .Append(TweenTo(a, 1, 0.25f).SetEase(Ease::Linear));
  Run(4);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(b, 1.f);

  float c = 0;
  Sequence killer = MakeSequence();
  // The kill comes from the child's own completion, before the callback at the same time and the
  // sequence's completion are reached; neither may follow.
  killer.Append(TweenTo(c, 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] { killer.Kill(); }))
      .AppendCallback(Mark("never"))
      .OnComplete(Mark("never"));
  Run(4);
  EXPECT_EQ(c, 1.f);
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(killer.IsActive());
}

TEST_F(SequenceTest, AChildWhoseTargetIsDestroyedIsSkippedAndTheRestPlays) {
  auto* obj = SceneObject::Create("obj");
  float after = 0;
  Sequence seq = MakeSequence();
  seq.Append(TweenLocalPosition(obj->transform(), {5, 0, 0}, 0.5f).OnComplete(Mark("never")))
      .Append(TweenTo(after, 1, 0.25f))
      .OnComplete(Mark("seq"));
  Run(1);
  Object::DestroyImmediate(obj);
  Run(8);
  EXPECT_EQ(after, 1.f);
  // The destroyed child's 0.5 s still count: the next child runs from 0.5 to 0.75, so the end is
  // not brought forward.
  EXPECT_EQ(trace, (std::vector<std::string>{"seq@0.750000"}));
}

TEST_F(SequenceTest, ATweenJoinsOneSequenceOnly) {
  LogCapture log;
  float a = 0;
  Tween t = TweenTo(a, 1, 0.25f);
  Sequence first = MakeSequence(), second = MakeSequence();
  first.Append(t);
  second.Append(t);
  // The refused tween leaves the second sequence at length 0 and the first unchanged.
  EXPECT_FLOAT_EQ(first.duration(), 0.25f);
  EXPECT_FLOAT_EQ(second.duration(), 0);
  EXPECT_TRUE(log.Contains("a tween already in a sequence was not added to another"));
}

}  // namespace
