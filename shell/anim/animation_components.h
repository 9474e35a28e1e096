#pragma once
// The animation area's component types: VHAniController and CameraGroup.
namespace shell {

void RegisterAnimationControl();

}  // namespace shell
