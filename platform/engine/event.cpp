/*
 * Runs an event's persistent calls and logs those that throw, so one failure does not stop the
 * rest. Each target is locked only when its turn comes, so one destroyed by an earlier call is
 * skipped. The lookups by index check the range first and return null or an empty string outside
 * it.
 */
#include "engine/event.h"

#include <exception>

#include "engine/component.h"
#include "engine/log.h"

namespace engine {

Object* EventBase::TemplateListenerTarget(int index) const {
  if (index < 0 || index >= TemplateListenerCount()) return nullptr;
  return persistent_[index].target.Get();
}

std::string EventBase::TemplateListenerMethod(int index) const {
  if (index < 0 || index >= TemplateListenerCount()) return {};
  return persistent_[index].methodName;
}

void EventBase::ReportListenerFailure(const char* what) {
  Log::Error(std::string("Exception in an event listener: ") + what);
}

namespace {
// "Type.Method on 'object'" for the log.
std::string Describe(const Object& target, const std::string& method) {
  std::string owner = target.name;
  // A component is logged under its scene object's name when it has one, otherwise under its own.
  if (auto* c = dynamic_cast<const Component*>(&target); c && c->sceneObject()) owner = c->sceneObject()->name;
  return std::string(target.GetTypeName()) + "." + method + " on '" + owner + "'";
}
}  // namespace

void EventBase::InvokePersistent(const FieldValue& eventArgument) const {
  if (persistent_.empty()) return;
  // A call may rewire or destroy this event: run a copy, touch nothing after.
  const std::vector<PersistentCall> calls = persistent_;
  for (const PersistentCall& call : calls) {
    // Kept in a local for the whole turn, because the catch blocks still describe the target.
    auto target = call.target.Lock();
    if (!target || !call.invoke) continue;  // the target is gone: nothing to call
    try {
      call.invoke(*target, call.dynamic ? eventArgument : call.argument);
    } catch (const std::exception& e) {
      Log::Error("Exception in " + Describe(*target, call.methodName) + ": " + e.what());
    } catch (...) {
      Log::Error("Exception in " + Describe(*target, call.methodName) + ": unknown exception");
    }
  }
}

}  // namespace engine
