/*
 * Poses a hierarchy for one clip time. ApplyClipPose goes through the clip's curve groups,
 * resolves the group's path to an object below the root and hands it to Write. For transforms and
 * rectangles Write reads the current value, lays the evaluated curves over it and calls the setter
 * only if the result differs. Setters can run hooks that destroy the root, so its state is tested
 * again between groups.
 */
#include "engine/ui/animation/clip_pose.h"

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

using Target = CurveProperty::Target;

// The one place a clip writes a colour: the graphic's mesh carries it.
void WriteColor(Graphic& graphic, Color color) { graphic.SetColor(color); }

// Opacity is the graphic's alpha (the one place to change when a group
// opacity of its own exists).
void WriteAlpha(SceneObject& target, float alpha) {
  if (auto* graphic = target.GetComponent<Graphic>()) {
    Color c = graphic->color();
    c.a = alpha;
    WriteColor(*graphic, c);
  }
}

// Overwrites the animated components of `value` (x y z w / r g b a).
template <class V>
V WithCurves(V value, const AnimationClip& clip, const AnimationClip::CurveGroup& group, float time) {
  float* parts[4] = {};
  if constexpr (requires { value.r; }) {
    parts[0] = &value.r, parts[1] = &value.g, parts[2] = &value.b, parts[3] = &value.a;
  } else {
    parts[0] = &value.x, parts[1] = &value.y;
    // A Vector2 has no z, so its part stays null and a curve in that slot is ignored below.
    if constexpr (requires { value.z; }) parts[2] = &value.z;
  }
  // A negative index means the component has no curve; it then keeps the value passed in. With
  // only an x curve giving 7, (1, 2, 3) becomes (7, 2, 3).
  for (int i = 0; i < 4; ++i)
    if (group.curve[i] >= 0 && parts[i])
      *parts[i] = clip.curves()[static_cast<size_t>(group.curve[i])].curve.Evaluate(time);
  return value;
}

// Single-value targets use slot 0. Without a curve there the result is 0, which means fully
// transparent for Alpha and inactive for Active.
float First(const AnimationClip& clip, const AnimationClip::CurveGroup& group, float time) {
  return group.curve[0] >= 0 ? clip.curves()[static_cast<size_t>(group.curve[0])].curve.Evaluate(time) : 0.f;
}

// In each case the curves are evaluated before the setter runs, so `group` is not read after a
// hook may have changed the clip.
void Write(const AnimationClip& clip, const AnimationClip::CurveGroup& group, SceneObject& target, float time) {
  Transform* t = target.transform();
  switch (group.target) {
    case Target::Position: {
      const Vector3 now = t->localPosition();
      const Vector3 next = WithCurves(now, clip, group, time);
      if (next != now) t->SetLocalPosition(next);
      break;
    }
    case Target::AnchoredPosition:
      if (UiRect* rect = target.uiRect()) {
        const Vector2 now = rect->anchoredPosition();
        const Vector2 next = WithCurves(now, clip, group, time);
        if (next != now) rect->SetAnchoredPosition(next);
      }
      break;
    case Target::Scale: {
      const Vector3 now = t->localScale();
      const Vector3 next = WithCurves(now, clip, group, time);
      if (next != now) t->SetLocalScale(next);
      break;
    }
    case Target::Rotation: {
      const Vector3 now = t->localEulerAngles();
      const Vector3 next = WithCurves(now, clip, group, time);
      if (next != now) {
        const Quaternion q = Quaternion::Euler(next);
        // Different angles can describe one rotation, so the quaternions are compared as well
        // before anything is marked changed.
        if (!(q == t->localRotation())) t->SetLocalRotation(q);
      }
      break;
    }
    case Target::Color:
      if (auto* graphic = target.GetComponent<Graphic>())
        WriteColor(*graphic, WithCurves(graphic->color(), clip, group, time));
      break;
    case Target::Alpha: WriteAlpha(target, First(clip, group, time)); break;
    // A curve has no booleans: 0.5 and above shows the object, 0.49 hides it.
    case Target::Active: target.SetActive(First(clip, group, time) >= 0.5f); break;
  }
}

}  // namespace

bool ApplyClipPose(const AnimationClip& clip, SceneObject& root, float time) {
  // Walked by index: a hook run by a setter may change the clip.
  for (size_t i = 0; i < clip.groups().size(); ++i) {
    if (root.IsDestroyed()) return false;
    const AnimationClip::CurveGroup& group = clip.groups()[i];
    SceneObject* target = &root;
    if (!group.path.empty()) {
      Transform* found = root.transform()->Find(group.path);
      // A path that finds nothing skips this group alone; later groups are still written.
      if (!found) continue;
      target = found->sceneObject();
    }
    Write(clip, group, *target, time);
  }
  // The test in the loop does not cover the last group's write, so the root is tested once more.
  return !root.IsDestroyed();
}

}  // namespace engine
