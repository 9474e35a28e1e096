#pragma once
// The clip animation's entries in the registries: ClipPlayer's description
// (templates, copies, scripts) and AnimationClip as an asset type read from
// ".anim" files. Called by RegisterUiComponents.
namespace engine {

void RegisterAnimationComponents();

}  // namespace engine
