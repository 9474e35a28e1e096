#pragma once
// What the input field's description cannot carry to scripts: validators
// written in Lua.
//   local id = field:AddValidator(function(text, added) return added:upper() end)
//   field:RemoveValidator(id)
// The function gets the text before the character and the character as a
// one-character text; it answers with the text to insert: nil or "" refuses
// the character, a longer text inserts its first character. An error is
// logged and refuses the character.
#include <memory>

#include "engine/ui/controls/input_field.h"
#include "lua/class.h"
#include "lua/value.h"

namespace lua {

// A validator calling `fn` as above (the field keeps the function).
engine::InputField::Validator TextValidator(Function fn);
// ... sharing the function with its owner, who may release it: a released
// function refuses nothing and inserts the character as typed.
engine::InputField::Validator TextValidator(std::shared_ptr<const Function> fn);

// Called by BindUi, after InputField's class is made.
void BindInputFieldValidators(State& state);

}  // namespace lua
