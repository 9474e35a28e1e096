#pragma once
// The UI layer's frame services, for the Player to make when it starts:
// Player(clock, UiFrameServices()).
#include <span>

#include "engine/frame_service.h"

namespace engine {

std::span<const FrameServiceOffer> UiFrameServices();

}  // namespace engine
