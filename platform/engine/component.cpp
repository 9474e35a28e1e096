/*
 * Connects components to their scene object and runs the life-cycle hooks of behaviours. Flags set
 * before a hook runs keep OnEnable and OnDisable paired and OnDestroy single, even when a hook
 * calls back in. Routines and schedules are held by the Player under the behaviour's pointer, so
 * they have to be dropped before the behaviour is freed.
 */
#include "engine/component.h"

#include "engine/log.h"
#include "engine/player.h"

namespace engine {
namespace {

void LogHookException(const Behaviour& b, const char* hook, const char* what) {
  const std::string owner = b.sceneObject() ? b.sceneObject()->name : b.name;
  Log::Error(std::string("Exception in ") + b.GetTypeName() + "." + hook + " on '" + owner + "': " + what);
}

}  // namespace

Transform* Component::transform() const { return sceneObject_ ? sceneObject_->transform() : nullptr; }

const std::string& Component::tag() const {
  // Static because the function returns a reference, which must outlive the call for a component
  // without an object.
  static const std::string untagged = "Untagged";
  return sceneObject_ ? sceneObject_->tag : untagged;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

Component* Component::GetComponent(std::string_view typeName) const {
  return sceneObject_ ? sceneObject_->GetComponent(typeName) : nullptr;
}

bool Component::OnDestroyObject() {
  if (!sceneObject_) return true;
  // The transform belongs to the object for its whole life; returning false refuses the
  // destruction.
  if (sceneObject_->transform() == this) {
    Log::Error("Destroying the Transform of '" + sceneObject_->name +
               "' is not permitted; destroy the game object instead");
    return false;
  }
  sceneObject_->RemoveComponent(this);
  return true;
}

// The order matters: OnDisable and OnDestroy run while sceneObject_ is still set, so they can
// reach their object, and the base class detaches the component last.
bool Behaviour::OnDestroyObject() {
  if (sceneObject_ && enableCalled_) {
    enableCalled_ = false;
    RunHook(this, "OnDisable", &Behaviour::OnDisable);
  }
  if (auto* p = Player::CurrentOrNull()) {
    p->routines().StopAll(this);
    p->CancelRepeats(this, {}, true);
  }
  RunOnDestroy();
  if (auto* p = Player::CurrentOrNull()) p->Unregister(this);
  return Component::OnDestroyObject();
}

void Behaviour::RunOnDestroy() {
  // A component that was not awoken gets no OnDestroy.
  if (!awoken_ || destroyHookRan_ || IsDestroyed()) return;
  destroyHookRan_ = true;
  RunHook(this, "OnDestroy", &Behaviour::OnDestroy);
}

// Calling through the member pointer is still virtual, so &Behaviour::OnEnable reaches the
// override.
void Behaviour::RunHook(Behaviour* b, const char* hook, void (Behaviour::*fn)()) {
  try {
    (b->*fn)();
  } catch (const std::exception& e) {
    LogHookException(*b, hook, e.what());
  } catch (...) {
    LogHookException(*b, hook, "unknown exception");
  }
}

// Covers a behaviour deleted without OnDestroyObject. No hook is run here, because the derived
// part is already gone.
Behaviour::~Behaviour() {
  if (auto* p = Player::CurrentOrNull()) {
    p->routines().StopAll(this);
    p->CancelRepeats(this, {}, true);
    p->Unregister(this);
  }
}

void Behaviour::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // With the object inactive or the component not awoken, only the flag is recorded and no hook
  // runs.
  if (!sceneObject_ || !sceneObject_->activeInHierarchy() || !awoken_) return;
  if (value && !enableCalled_) {
    // Set first, so an OnEnable that disables its own component still gets the matching OnDisable.
    enableCalled_ = true;
    RunHook(this, "OnEnable", &Behaviour::OnEnable);
  } else if (!value && enableCalled_) {
    enableCalled_ = false;
    RunHook(this, "OnDisable", &Behaviour::OnDisable);
  }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  // Only the object's activity counts: a disabled component on an active object can still start
  // routines.
  if (!sceneObject_ || !sceneObject_->activeInHierarchy()) {
    Log::Error("Routine couldn't be started because the game object '" +
               (sceneObject_ ? sceneObject_->name : std::string()) + "' is inactive!");
    return {};
  }
  return Player::Current().routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  if (auto* p = Player::CurrentOrNull()) p->routines().Stop(handle);
}

void Behaviour::Schedule(std::string name, std::function<void()> fn, float delay) {
  // The negative interval marks a call that happens once.
  Player::Current().AddSchedule(this, std::move(name), std::move(fn), delay, -1);
}

void Behaviour::Repeat(std::string name, std::function<void()> fn, float delay, float interval) {
  // Refused because a negative interval would be taken as a single call.
  if (interval <= 0) {
    Log::Error("Repeat: the interval must be positive, got " + std::to_string(interval));
    return;
  }
  Player::Current().AddSchedule(this, std::move(name), std::move(fn), delay, interval);
}

void Behaviour::CancelRepeat() {
  if (auto* p = Player::CurrentOrNull()) p->CancelRepeats(this, {}, true);
}

void Behaviour::CancelRepeat(std::string_view name) {
  if (auto* p = Player::CurrentOrNull()) p->CancelRepeats(this, name, false);
}

bool Behaviour::IsRepeating(std::string_view name) const {
  auto* p = Player::CurrentOrNull();
  return p && p->HasSchedule(this, name, false);
}

bool Behaviour::IsRepeating() const {
  auto* p = Player::CurrentOrNull();
  return p && p->HasSchedule(this, {}, true);
}

}  // namespace engine
