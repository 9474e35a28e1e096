#include "engine/component.h"

#include "engine/log.h"
#include "engine/player.h"

namespace engine {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  return gameObject_ ? gameObject_->tag : untagged;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

Component* Component::GetComponent(std::string_view typeName) const {
  return gameObject_ ? gameObject_->GetComponent(typeName) : nullptr;
}

bool Component::OnDestroyObject() {
  if (!gameObject_) return true;
  if (gameObject_->transform() == this) {
    Debug::LogError("Destroying the Transform of '" + gameObject_->name +
                    "' is not permitted; destroy the game object instead");
    return false;
  }
  gameObject_->RemoveComponent(this);
  return true;
}

bool MonoBehaviour::OnDestroyObject() {
  if (gameObject_ && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
  if (auto* p = Player::CurrentOrNull()) {
    p->routines().StopAll(this);
    p->CancelInvokes(this, {}, true);
  }
  if (awoken_) OnDestroy();
  if (auto* p = Player::CurrentOrNull()) p->Unregister(this);
  return Component::OnDestroyObject();
}

MonoBehaviour::~MonoBehaviour() {
  if (auto* p = Player::CurrentOrNull()) {
    p->routines().StopAll(this);
    p->CancelInvokes(this, {}, true);
    p->Unregister(this);
  }
}

bool MonoBehaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyed();
}

void MonoBehaviour::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_) return;
  if (value && !enableCalled_) {
    enableCalled_ = true;
    OnEnable();
  } else if (!value && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

RoutineHandle MonoBehaviour::StartCoroutine(Routine routine) {
  if (!gameObject_ || !gameObject_->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" +
                    (gameObject_ ? gameObject_->name : std::string()) + "' is inactive!");
    return {};
  }
  return Player::Current().routines().Start(this, std::move(routine));
}

void MonoBehaviour::StopCoroutine(RoutineHandle handle) {
  if (auto* p = Player::CurrentOrNull()) p->routines().Stop(handle);
}

void MonoBehaviour::StopAllCoroutines() {
  if (auto* p = Player::CurrentOrNull()) p->routines().StopAll(this);
}

void MonoBehaviour::Invoke(std::string name, std::function<void()> fn, float delay) {
  Player::Current().ScheduleInvoke(this, std::move(name), std::move(fn), delay, -1);
}

void MonoBehaviour::InvokeRepeating(std::string name, std::function<void()> fn, float delay, float interval) {
  if (interval <= 0) {
    Debug::LogError("InvokeRepeating: the interval must be positive, got " + std::to_string(interval));
    return;
  }
  Player::Current().ScheduleInvoke(this, std::move(name), std::move(fn), delay, interval);
}

void MonoBehaviour::CancelInvoke() {
  if (auto* p = Player::CurrentOrNull()) p->CancelInvokes(this, {}, true);
}

void MonoBehaviour::CancelInvoke(std::string_view name) {
  if (auto* p = Player::CurrentOrNull()) p->CancelInvokes(this, name, false);
}

bool MonoBehaviour::IsInvoking(std::string_view name) const {
  auto* p = Player::CurrentOrNull();
  return p && p->HasInvoke(this, name, false);
}

bool MonoBehaviour::IsInvoking() const {
  auto* p = Player::CurrentOrNull();
  return p && p->HasInvoke(this, {}, true);
}

void MonoBehaviour::OnMessage(std::string name, MessageHandler handler) {
  messages_[std::move(name)] = std::move(handler);
}

bool MonoBehaviour::HasMessageHandler(std::string_view name) const {
  return messages_.find(std::string(name)) != messages_.end();
}

bool MonoBehaviour::HandleMessage(std::string_view name, std::string_view arg) {
  auto it = messages_.find(std::string(name));
  if (it == messages_.end()) return false;
  auto handler = it->second;  // the handler may replace itself
  handler(arg);
  return true;
}

}  // namespace engine
