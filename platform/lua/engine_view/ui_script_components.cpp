/*
 * Adds members to the component descriptions of EventTrigger and InputField: those that take Lua
 * functions, and their companions for removing and counting. Each Describe function amends one
 * type, kScriptModules lists them, and RegisterUiScriptMembers runs the list once, after the UI
 * types it amends are registered. The native side stores closures that own the Lua function.
 */
#include "lua/engine_view/ui_script_components.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/templates/component_module.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/ui_components.h"
#include "lua/engine_view/event_trigger_lua.h"
#include "lua/engine_view/input_field_lua.h"
#include "lua/engine_view/script_face.h"

namespace lua {
namespace {

using engine::EventTrigger;
using engine::InputField;

// trigger:AddListener(eventID, function(eventData) ... end) appends an entry
// for the kind (a number 0..16 or EventTriggerType.X); eventData is the
// table of event_trigger_lua.h, read at the moment of the event.
void DescribeTriggerListeners() {
  engine::AmendComponent<EventTrigger>()
      .ScriptMethod("AddListener",
                    [](EventTrigger& trigger, int eventID, Function fn) {
                      // Tested before anything is stored, so an unknown id leaves the trigger as
                      // it was.
                      const auto kind = engine::EventKindFromId(eventID);
                      if (!kind)
                        throw std::invalid_argument("EventTrigger.AddListener: no event kind " +
                                                    std::to_string(eventID) + " (0..16)");
                      // nil passes the Function conversion in stack.h, so without this test a
                      // listener with nothing to call would be added.
                      if (!fn) throw std::invalid_argument("EventTrigger.AddListener needs a function");
                      auto held = std::make_shared<Function>(std::move(fn));
                      trigger.AddListener(*kind, [held, kind = *kind](engine::UiEvent& e) {
                        // The result is dropped, including the nullopt of a failed call. The view
                        // gets the address of e, not a copy of the event.
                        held->TryCall(EventDataView{kind, &e});
                      });
                    })
      .ScriptMethod("RemoveAllListeners", [](EventTrigger& trigger) { trigger.RemoveAllEntries(); });
}

//   local id = field:AddValidator(function(text, added) return added:upper() end)
//   field:RemoveValidator(id)
// (input_field_lua.h says what the function answers.)
void DescribeInputValidators() {
  engine::AmendComponent<InputField>()
      .ScriptMethod("AddValidator",
                    [](InputField& field, Function fn) {
                      if (!fn) throw std::runtime_error("AddValidator needs a function");
                      // Lua numbers are doubles, so the id travels as one and RemoveValidator
                      // casts it back; ids up to 2^53 survive the trip exactly.
                      return static_cast<double>(field.AddValidator(TextValidator(std::move(fn))));
                    })
      .ScriptMethod(
          "RemoveValidator",
          [](InputField& field, double id) { field.RemoveValidator(static_cast<InputField::ValidatorId>(id)); })
      .ScriptMethod("ClearValidators", [](InputField& field) { field.ClearValidators(); })
      .ScriptProperty("validatorCount", &InputField::validatorCount);
}

// Pairs a label with the function to run; a further set of members needs one more line here.
constexpr engine::ComponentModule kScriptModules[] = {
    {"event trigger listeners", &DescribeTriggerListeners},
    {"input field validators", &DescribeInputValidators},
};

}  // namespace

void RegisterUiScriptMembers() {
  // Stands outside the once_flag, so it is reached on every call and before the modules.
  engine::RegisterUiComponents();
  static std::once_flag once;
  engine::RegisterModules(once, kScriptModules);
}

}  // namespace lua
