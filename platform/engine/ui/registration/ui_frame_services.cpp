#include "engine/ui/ui_frame_services.h"

#include "engine/audio/audio_mixer.h"
#include "engine/tween/tween_service.h"
#include "engine/ui/animation/clip_player_service.h"
#include "engine/ui/automation/gestures.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input.h"

namespace engine {
namespace {

template <class T>
std::unique_ptr<FrameService> Make() {
  return std::make_unique<T>();
}

// In the order the frame runs them.
constexpr FrameServiceOffer kUiServices[] = {
    // The core's mixer catches up with the frame's time before anything can
    // start a sound; it comes with this list, which every game's Player has.
    {FramePhase::Transfers, -1, Make<AudioMixer>},
    {FramePhase::Input, -1, Make<Gestures>},  // automation gestures become input before it is read
    {FramePhase::Input, 0, Make<InputService>},
    {FramePhase::EventSystem, 0, Make<EventSystem>},
    {FramePhase::Animation, 0, Make<ClipPlayerService>},
    {FramePhase::Animation, 1, TweenService::Make},
    {FramePhase::CanvasUpdate, 0, Make<CanvasRebuildQueue>},
};

}  // namespace

std::span<const FrameServiceOffer> UiFrameServices() { return kUiServices; }

}  // namespace engine
