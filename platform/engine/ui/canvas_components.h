#pragma once
// The registry entries of Canvas and Camera (their template fields).
namespace engine {

// Called by RegisterUiComponents.
void RegisterCanvasComponents();

}  // namespace engine
