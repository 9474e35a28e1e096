// The playback time line: where a playing time samples the clip, when a
// Once clip ends, and which events a step crosses, in which order.
#include "engine/ui/animation/clip_timeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using engine::AnimationEvent;
using W = engine::AnimationClip::WrapMode;
namespace Timeline = engine::ClipTimeline;

TEST(ClipTimelineTest, SampleTimeFollowsTheWrapMode) {
  struct Case {
    W mode;
    double length, time, expected;
  };
  const Case cases[] = {
      {W::Once, 2, 0.5, 0.5},
      {W::Once, 2, 3, 2},
      {W::Once, 2, -1, 0},
      {W::HoldLast, 2, 7, 2},
      {W::Loop, 2, 0.5, 0.5},
      {W::Loop, 2, 2, 0},
      {W::Loop, 2, 5.5, 1.5},
      {W::Loop, 2, -0.5, 1.5},
      {W::PingPong, 2, 1.5, 1.5},
      {W::PingPong, 2, 2, 2},
      {W::PingPong, 2, 2.5, 1.5},
      {W::PingPong, 2, 4, 0},
      {W::PingPong, 2, 4.5, 0.5},
      {W::PingPong, 2, -0.5, 0.5},
      // No length: nothing to repeat.
      {W::Loop, 0, 3, 0},
      {W::PingPong, 0, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(Timeline::SampleTime(c.mode, c.length, c.time), c.expected)
        << "mode " << static_cast<int>(c.mode) << " length " << c.length << " time " << c.time;
}

// The sign of the last argument gives the direction: forwards a clip ends at its length, backwards
// at 0, and with 0 it never ends, even at time 5 of a clip of length 1.
TEST(ClipTimelineTest, OnlyOnceEndsAtTheEndItRunsTowards) {
  EXPECT_TRUE(Timeline::HasEnded(W::Once, 1, 1, 1));
  EXPECT_FALSE(Timeline::HasEnded(W::Once, 1, 0.99, 1));
  EXPECT_TRUE(Timeline::HasEnded(W::Once, 1, 0, -1));
  EXPECT_FALSE(Timeline::HasEnded(W::Once, 1, 0, 1));  // forward from the start
  EXPECT_FALSE(Timeline::HasEnded(W::Once, 1, 5, 0));  // standing still
  for (W mode : {W::Loop, W::PingPong, W::HoldLast}) EXPECT_FALSE(Timeline::HasEnded(mode, 1, 50, 1));
}

// Events of a clip of length 1, named by their time.
const std::vector<AnimationEvent> kEvents = {
    {0, "e0", ""}, {0.25f, "e25", ""}, {0.5f, "e50", ""}, {1, "e100", ""}, {1.5f, "late", ""}};

// Joins the crossed events' names with spaces, so one string comparison checks which events fired,
// how often and in which order. The results are indices into kEvents. With the default length of
// 1, "late" at 1.5 lies outside the clip and no case expects it.
std::string Crossed(W mode, double t0, double t1, bool starting = false, double length = 1) {
  std::vector<size_t> out;
  Timeline::CrossedEvents(kEvents, mode, length, t0, t1, starting, out);
  std::string names;
  for (size_t i : out) names += (names.empty() ? "" : " ") + kEvents[i].functionName;
  return names;
}

TEST(ClipTimelineTest, StepsCrossTheEventsInTheOrderPlaybackMeetsThem) {
  struct Case {
    const char* what;
    W mode;
    double t0, t1;
    bool starting;
    const char* expected;
  };
  // A step leaves out its start and includes its end, in both directions; only a starting step
  // fires what lies at its start. Looping from 0.4 to 2.3 meets e50 at 0.5, e100 and e0 at 1, e25
  // at 1.25, e50 at 1.5, e100 and e0 at 2, and e25 at 2.25. Ping-pong from 0.4 to 1.8 turns at 1,
  // so e100 fires once, then e50 at 1.5 and e25 at 1.75.
  const Case cases[] = {
      {"start at 0", W::Once, 0, 0, true, "e0"},
      {"start mid-clip fires only what is there", W::Once, 0.5, 0.5, true, "e50"},
      {"start of a loop past its length", W::Loop, 2, 2, true, "e0"},
      {"an event at the step's start was crossed before", W::Once, 0.25, 0.5, false, "e50"},
      {"several in one step", W::Once, 0, 1.2, false, "e25 e50 e100"},
      {"once stops at the end", W::Once, 0.9, 3, false, "e100"},
      {"clamp-forever past the end fires nothing more", W::HoldLast, 1.2, 2, false, ""},
      {"standing still", W::Loop, 0.5, 0.5, false, ""},
      {"loop wrap: the end, then the next pass's start", W::Loop, 0.9, 1.3, false, "e100 e0 e25"},
      {"loop over two passes", W::Loop, 0.4, 2.3, false, "e50 e100 e0 e25 e50 e100 e0 e25"},
      {"backwards: events at the step's end fire", W::Once, 0.5, 0, false, "e25 e0"},
      {"backwards loop across the start", W::Loop, 0.3, -0.6, false, "e25 e0 e100 e50"},
      {"ping-pong out and back: each turn once", W::PingPong, 0.4, 1.8, false, "e50 e100 e50 e25"},
      {"ping-pong back to the start and out again", W::PingPong, 1.9, 2.3, false, "e0 e25"},
      {"ping-pong played backwards", W::PingPong, 2.3, 1.6, false, "e25 e0 e25"},
  };
  for (const Case& c : cases) EXPECT_EQ(Crossed(c.mode, c.t0, c.t1, c.starting), c.expected) << c.what;
}

TEST(ClipTimelineTest, AStepOverCountlessPassesFiresOnlyTheLatest) {
  std::vector<size_t> out;
  const std::vector<AnimationEvent> one = {{0.0005f, "tick", ""}};
  // A million seconds of a clip lasting a thousandth is a billion passes with one event each. The
  // output must stay within a few entries of kMaxPasses, yet not be empty.
  Timeline::CrossedEvents(one, W::Loop, 1e-3, 0, 1e6, false, out);
  EXPECT_LE(out.size(), static_cast<size_t>(Timeline::kMaxPasses) + 2);
  EXPECT_FALSE(out.empty());
  out.clear();
  Timeline::CrossedEvents(one, W::Loop, 0, 0, 5, false, out);  // no length: plays as clamp-forever
  EXPECT_TRUE(out.empty());
  // Times too large to count passes by one, or not finite, end in time.
  Timeline::CrossedEvents(one, W::PingPong, 1e-3, 1e300, 2e300, false, out);
  // Near 1e300 adding one to a double leaves it unchanged, so a loop counting passes one by one
  // would never reach its end. Returning at all is half of this check.
  EXPECT_LE(out.size(), static_cast<size_t>(Timeline::kMaxPasses) + 2);
  out.clear();
  // An infinite end has no last pass to fire, so nothing is expected here, not a capped number of
  // events.
  Timeline::CrossedEvents(one, W::Loop, 1, 0, std::numeric_limits<double>::infinity(), false, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
