#pragma once
// Events of UI controls and components, with two kinds of listeners:
// persistent calls (wired by object templates, copied by Instantiate, run
// first) and run-time listeners added by code.
//
//   Event<float> onValueChanged;
//   auto id = onValueChanged.AddListener([](float v) { ... });
//   onValueChanged.Invoke(0.5f);
//   onValueChanged.RemoveListener(id);
//
// A listener that throws is logged and the others still run. Listeners may
// add or remove listeners (or invoke the event again) while it runs: one
// added during an Invoke first runs on the next Invoke; one removed before
// its turn is not called.
//
// A persistent call names a method that the target's type registered by
// name (see templates/component_registry.h), with an optional constant
// argument, or passes the event's own first argument on ("dynamic").
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/value.h"
#include "engine/value_conversions.h"

namespace engine {

class EventBase {
 public:
  virtual ~EventBase() = default;

  int TemplateListenerCount() const { return static_cast<int>(persistent_.size()); }
  bool HasPersistentCalls() const { return !persistent_.empty(); }
  // Null when the index is out of range or the target is gone.
  Object* TemplateListenerTarget(int index) const;
  std::string TemplateListenerMethod(int index) const;

  const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }
  void SetPersistentCalls(std::vector<PersistentCall> calls) { persistent_ = std::move(calls); }
  void AddPersistentCall(PersistentCall call) { persistent_.push_back(std::move(call)); }

  // What Invoke passes listeners, for wiring dynamic persistent calls.
  virtual std::vector<ValueType> argumentTypes() const = 0;

 protected:
  EventBase() = default;
  EventBase(const EventBase&) = default;
  EventBase& operator=(const EventBase&) = default;
  // Runs the persistent calls in order; `eventArgument` feeds dynamic ones.
  void InvokePersistent(const FieldValue& eventArgument) const;
  static void ReportListenerFailure(const char* what);

 private:
  std::vector<PersistentCall> persistent_;
};

template <class... Args>
class Event : public EventBase {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  Event() : state_(std::make_shared<State>()) {}
  // A copy has the same listeners of both kinds; a moved-from event is empty.
  Event(const Event& o) : EventBase(o), state_(std::make_shared<State>()) { state_->CopyFrom(*o.state_); }
  Event(Event&& o) noexcept : EventBase(o), state_(std::exchange(o.state_, std::make_shared<State>())) {
    o.SetPersistentCalls({});
  }
  Event& operator=(const Event& o) {
    if (this != &o) {
      EventBase::operator=(o);
      auto fresh = std::make_shared<State>();
      fresh->CopyFrom(*o.state_);
      state_ = std::move(fresh);
    }
    return *this;
  }
  Event& operator=(Event&& o) noexcept {
    if (this != &o) {
      EventBase::operator=(o);
      o.SetPersistentCalls({});
      state_ = std::exchange(o.state_, std::make_shared<State>());
    }
    return *this;
  }

  static std::vector<ValueType> ArgumentTypes() { return detail::EventArgumentTypes<Args...>(); }
  std::vector<ValueType> argumentTypes() const override { return ArgumentTypes(); }

  // Run-time listener; the id removes it again. An empty function is ignored (id 0).
  ListenerId AddListener(Listener fn) {
    if (!fn) return 0;
    const ListenerId id = state_->nextId++;
    state_->listeners.push_back({id, std::move(fn)});
    return id;
  }
  void RemoveListener(ListenerId id) {
    if (id == 0) return;
    // Ids grow in the order listeners are added, and the list keeps that
    // order: a search, so that removing many listeners stays linear.
    auto& list = state_->listeners;
    auto it = std::lower_bound(list.begin(), list.end(), id, [](const Entry& e, ListenerId i) { return e.id < i; });
    if (it == list.end() || it->id != id || it->removed) return;
    state_->Remove(*it);
    state_->Compact();
  }
  // Run-time listeners only; persistent calls stay.
  void RemoveAllListeners() {
    for (auto& l : state_->listeners)
      if (!l.removed) state_->Remove(l);
    state_->Compact();
  }
  int listenerCount() const { return static_cast<int>(state_->listeners.size() - state_->removed); }

  void Invoke(Args... args) {
    // The event may be destroyed by a listener (its owner destroyed at once):
    // from here on only the shared state is touched.
    std::shared_ptr<State> state = state_;
    if (HasPersistentCalls()) InvokePersistent(detail::FirstEventArgument(args...));
    ++state->invoking;
    const size_t n = state->listeners.size();
    for (size_t i = 0; i < n; ++i) {
      if (state->listeners[i].removed) continue;
      Listener fn = state->listeners[i].fn;  // the vector may grow while it runs
      try {
        fn(args...);
      } catch (const std::exception& e) {
        ReportListenerFailure(e.what());
      } catch (...) {
        ReportListenerFailure("unknown exception");
      }
    }
    --state->invoking;
    state->Compact();
  }

 private:
  struct Entry {
    ListenerId id;  // in increasing order along the list
    Listener fn;
    bool removed = false;  // dropped from the list once no Invoke runs
  };
  struct State {
    std::vector<Entry> listeners;
    size_t removed = 0;  // entries marked removed
    ListenerId nextId = 1;
    int invoking = 0;
    void Remove(Entry& e) {
      e.removed = true;
      e.fn = nullptr;  // what it holds goes now; a running Invoke called a copy
      ++removed;
    }
    // Once no Invoke runs, and only when the removed make up half the list,
    // so each removal costs a constant share of one pass.
    void Compact() {
      if (invoking != 0 || removed == 0 || removed * 2 < listeners.size()) return;
      std::erase_if(listeners, [](const Entry& e) { return e.removed; });
      removed = 0;
    }
    void CopyFrom(const State& o) {  // ids stay valid for the copy
      for (auto& l : o.listeners)
        if (!l.removed) listeners.push_back(l);
      nextId = o.nextId;
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace engine
