#include "engine/ui/events/event_trigger.h"

namespace engine {

void EventTrigger::AddListener(EventKind kind, std::function<void(UiEvent&)> listener) {
  Entry entry;
  entry.eventID = kind;
  if (listener) entry.callback.AddListener([fn = std::move(listener)](UiEvent* e) { fn(*e); });
  triggers.push_back(std::move(entry));
}

// Listeners may add or remove entries, or destroy this trigger: by index,
// each entry's event copied before it runs.
void EventTrigger::Send(EventKind kind, UiEvent& data) {
  const Ref<EventTrigger> self(this);
  for (size_t i = 0; self.Get() && i < triggers.size(); ++i) {
    if (triggers[i].eventID != kind) continue;
    Event<UiEvent*> callback = triggers[i].callback;
    callback.Invoke(&data);
  }
}

}  // namespace engine
