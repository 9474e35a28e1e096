/*
 * Holds an animation clip's curves, events and length, and translates between property names and
 * target/component pairs. Curves sit in a flat list with an index that finds one by path, target
 * and component. SetCurve marks the grouping stale when it adds a curve, and the next call to
 * groups() rebuilds it, so a run of additions costs one rebuild. Groups refer to curves by their
 * place in the list, so that order must hold while groups are in use.
 */
#include "engine/ui/animation/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine {

namespace {

struct PropertyName {
  const char* name;
  CurveProperty property;
};

using T = CurveProperty::Target;
// Parse and Name both search this table, so each entry converts both ways. The component picks one
// of the four slots in a CurveGroup and must stay within 0 to 3.
constexpr PropertyName kProperties[] = {
    {"position.x", {T::Position, 0}},
    {"position.y", {T::Position, 1}},
    {"position.z", {T::Position, 2}},
    {"anchoredPosition.x", {T::AnchoredPosition, 0}},
    {"anchoredPosition.y", {T::AnchoredPosition, 1}},
    {"scale.x", {T::Scale, 0}},
    {"scale.y", {T::Scale, 1}},
    {"scale.z", {T::Scale, 2}},
    {"rotation.x", {T::Rotation, 0}},
    {"rotation.y", {T::Rotation, 1}},
    {"rotation.z", {T::Rotation, 2}},
    {"color.r", {T::Color, 0}},
    {"color.g", {T::Color, 1}},
    {"color.b", {T::Color, 2}},
    {"color.a", {T::Color, 3}},
    {"alpha", {T::Alpha, 0}},
    {"active", {T::Active, 0}},
};

}  // namespace

std::optional<CurveProperty> CurveProperty::Parse(std::string_view name) {
  for (const auto& p : kProperties)
    if (name == p.name) return p.property;
  return std::nullopt;
}

std::string CurveProperty::Name() const {
  for (const auto& p : kProperties)
    if (p.property == *this) return p.name;
  return "?";
}

AnimationClip::AnimationClip(std::string name) : Object(std::move(name)) {}

std::shared_ptr<AnimationClip> AnimationClip::Clone(std::string name) const {
  auto copy = std::make_shared<AnimationClip>(std::move(name));
  copy->length_ = length_;
  copy->wrapMode = wrapMode;
  copy->events_ = events_;
  copy->curves_ = curves_;
  copy->curveIndex_ = curveIndex_;
  copy->groups_ = groups();
  return copy;
}

// Negative lengths, and NaN, which fails the comparison, become 0.
void AnimationClip::SetLength(float seconds) { length_ = seconds > 0 ? seconds : 0.f; }

void AnimationClip::AddEvent(AnimationEvent event) {
  // Keeps events sorted by time, with equal times in the order added: a new event at 0.5 goes
  // after one already at 0.5.
  auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events_.insert(at, std::move(event));
}

void AnimationClip::SetCurve(std::string path, CurveProperty property, AnimationCurve curve) {
  auto [at, added] = curveIndex_.try_emplace(CurveKey{path, property.target, property.component}, curves_.size());
  if (!added) {
    // The curve keeps its place in the list, so existing groups stay valid.
    curves_[at->second].curve = std::move(curve);
    return;
  }
  curves_.push_back({std::move(path), property, std::move(curve)});
  groupsStale_ = true;
}

bool AnimationClip::HasCurve(const std::string& path, CurveProperty property) const {
  return curveIndex_.count(CurveKey{path, property.target, property.component}) > 0;
}

const std::vector<AnimationClip::CurveGroup>& AnimationClip::groups() const {
  if (groupsStale_) Regroup();
  return groups_;
}

void AnimationClip::Regroup() const {
  groups_.clear();
  // The keys view the paths inside curves_, which must not change during the loop.
  std::map<std::pair<std::string_view, CurveProperty::Target>, size_t> groupOf;  // into groups_
  for (size_t i = 0; i < curves_.size(); ++i) {
    const ClipCurve& c = curves_[i];
    auto [at, added] = groupOf.try_emplace({c.path, c.property.target}, groups_.size());
    // -1 marks a component without a curve: x at index 0 and z at index 3 give {0, -1, 3, -1}.
    if (added) groups_.push_back({c.path, c.property.target, {-1, -1, -1, -1}});
    groups_[at->second].curve[c.property.component] = static_cast<int>(i);
  }
  // Showing or hiding runs the objects' hooks: it comes after every other
  // value, so a hook sees the whole pose.
  std::stable_partition(groups_.begin(), groups_.end(),
                        [](const CurveGroup& g) { return g.target != CurveProperty::Target::Active; });
  groupsStale_ = false;
}

}  // namespace engine
