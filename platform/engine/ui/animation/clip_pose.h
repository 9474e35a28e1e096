#pragma once
// Writes a clip's curves, evaluated at one clip time, to the objects they
// name below a root. Only values that change are written, so a clip that
// holds still marks nothing dirty. Objects a path does not find and values
// an object does not have (a colour without a Graphic) are skipped.
namespace engine {

class AnimationClip;
class SceneObject;

// Setters send change notices and showing an object runs its hooks, any
// of which may destroy the root: false when it is gone (the rest of the
// pose is then not written).
bool ApplyClipPose(const AnimationClip& clip, SceneObject& root, float time);

}  // namespace engine
