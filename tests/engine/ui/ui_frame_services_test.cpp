// The UI layer's frame services: made by the Player when it starts, in the
// frame's phase order, and never by a call that asks for one.
#include "engine/ui/ui_frame_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_mixer.h"
#include "engine/clock.h"
#include "engine/player.h"
#include "engine/ui/animation/clip_player_service.h"
#include "engine/ui/automation/gestures.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input.h"

using namespace engine;

namespace {

// Checks how the UI services come to exist: a Player given the UiFrameServices list has them as
// soon as it is constructed, while a Player without the list leaves each Current() null, even
// after input is injected and a frame is stepped. The list itself must be sorted by phase and then
// by order.
TEST(UiFrameServicesTest, ThePlayerMakesEveryOneBeforeTheFirstFrame) {
  Player player(std::make_unique<ManualClock>(), UiFrameServices());
  EXPECT_NE(Gestures::Current(), nullptr);
  EXPECT_NE(InputService::Current(), nullptr);
  EXPECT_NE(EventSystem::current(), nullptr);
  EXPECT_NE(ClipPlayerService::Current(), nullptr);
  EXPECT_NE(CanvasRebuildQueue::Current(), nullptr);
  EXPECT_NE(AudioMixer::Current(), nullptr);
}

TEST(UiFrameServicesTest, TheListIsInTheFramesPhaseOrder) {
  const auto offers = UiFrameServices();
  // An empty list would pass the loop without a single comparison.
  ASSERT_FALSE(offers.empty());
  for (size_t i = 1; i < offers.size(); ++i) {
    // Both comparisons are strict, so two neighbours with the same phase and the same order fail
    // as well.
    const bool ordered = offers[i - 1].phase < offers[i].phase ||
                         (offers[i - 1].phase == offers[i].phase && offers[i - 1].order < offers[i].order);
    EXPECT_TRUE(ordered) << FramePhaseName(offers[i].phase) << " at " << i;
  }
}

TEST(UiFrameServicesTest, AskingForAServiceNeverMakesOne) {
  Player player(std::make_unique<ManualClock>());
  EXPECT_EQ(Gestures::Current(), nullptr);
  EXPECT_EQ(EventSystem::current(), nullptr);
  Input::InjectTouchBegan(0, {5, 5});  // nowhere to go: dropped
  // A whole frame runs before the remaining checks, so a service made late, during the step, would
  // be caught too.
  player.Step(0.1f);
  EXPECT_EQ(InputService::Current(), nullptr);
  EXPECT_EQ(ClipPlayerService::Current(), nullptr);
  EXPECT_EQ(CanvasRebuildQueue::Current(), nullptr);
  EXPECT_EQ(AudioMixer::Current(), nullptr);
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
