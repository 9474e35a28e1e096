#pragma once
// Pieces of the clip tests: clips made in code, and a component that hears
// clip events through its described message methods and may act on them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/ui_components.h"

namespace cliptest {

class Listener : public engine::Behaviour {
  APPCRADLE_OBJECT(Listener, Behaviour)

 public:
  // "Name:text" per event heard, in order.
  std::vector<std::string> heard;
  // Runs after each event heard, with the event's name.
  std::function<void(const std::string&)> then;

  void Hear(std::string name, std::string_view text) {
    heard.push_back(name + ":" + std::string(text));
    if (then) then(name);
  }
  std::string Heard() const {
    std::string out;
    for (auto& h : heard) out += (out.empty() ? "" : " ") + h;
    return out;
  }
};

// The messages clip events in these tests call.
inline void RegisterListener() {
  engine::RegisterUiComponents();
  engine::RegisterComponent<Listener>()
      .Message("Ping", [](Listener& l, std::string_view text) { l.Hear("Ping", text); })
      .Message("Pong", [](Listener& l, std::string_view text) { l.Hear("Pong", text); })
      .Message("Tick", [](Listener& l) { l.Hear("Tick", ""); });
}

inline std::shared_ptr<engine::AnimationClip> MakeClip(std::string name, float length,
                                                       engine::AnimationClip::WrapMode mode,
                                                       std::vector<engine::AnimationEvent> events = {}) {
  auto clip = std::make_shared<engine::AnimationClip>(std::move(name));
  clip->SetLength(length);
  clip->wrapMode = mode;
  for (auto& e : events) clip->AddEvent(std::move(e));
  return clip;
}

// A straight line from `from` at 0 to `to` at `seconds`.
inline engine::AnimationCurve Line(float from, float to, float seconds) {
  return engine::AnimationCurve({{0, from}, {seconds, to}}, engine::AnimationCurve::Interpolation::Linear);
}

}  // namespace cliptest
