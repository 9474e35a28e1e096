#pragma once
// Input field validators written in Lua (field:AddValidator, described in
// ui_script_components.cpp). The function gets the text before the
// character and the character as a one-character text; it answers with the
// text to insert: nil or "" refuses the character, a longer text inserts
// its first character. An error is logged and refuses the character.
#include <memory>

#include "engine/ui/controls/input_field.h"
#include "lua/value.h"

namespace lua {

// A validator calling `fn` as above (the field keeps the function).
engine::InputField::Validator TextValidator(Function fn);
// ... sharing the function with its owner, who may release it: a released
// function refuses nothing and inserts the character as typed.
engine::InputField::Validator TextValidator(std::shared_ptr<const Function> fn);

}  // namespace lua
