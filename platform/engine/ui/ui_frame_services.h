#pragma once
// The UI layer's frame services, for the Player to make when it starts:
// Player(clock, UiFrameServices()). The engine core's audio mixer is among
// them (engine/audio/audio_mixer.h).
#include <span>

#include "engine/frame_service.h"

namespace engine {

std::span<const FrameServiceOffer> UiFrameServices();

}  // namespace engine
