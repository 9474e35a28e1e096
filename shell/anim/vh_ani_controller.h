#pragma once
// Playback control of a Flash-exported animation: scripts play clips named
// after the object ("Boss" + "-" + "idle"), and the clips' timed events
// call the frame actions below by name with their text (play or stop a
// child, go to a label, play a sound, mark a hit). Two script callbacks:
// shootCallBack on a hit or shot frame, outCallBack after a stop event.
//
// The clip player is the one on the same object when the controller is
// made; one added later is not seen (scripts may set `ani`).
#include <string_view>

#include "engine/component.h"
#include "engine/ui/animation/clip_player.h"
#include "lua/value.h"

namespace shell {

class VHAniController : public engine::Behaviour {
  APPCRADLE_OBJECT(VHAniController, engine::Behaviour)

 public:
  engine::Ref<engine::ClipPlayer> ani;
  lua::Function shootCallBack;
  lua::Function outCallBack;

  // Plays object name + "-" + `name` from its start (again, when it plays).
  void playAnimation(std::string_view name);

  // Frame actions.
  void labels(std::string_view text);
  void play(std::string_view path);
  void Play();
  void stop(std::string_view path);
  void Stop();
  void gotoAndPlay(std::string_view text);
  void playSound(std::string_view text);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The controller of the child at `path` below this object, or null.
  VHAniController* ChildController(std::string_view path) const;
};

}  // namespace shell
