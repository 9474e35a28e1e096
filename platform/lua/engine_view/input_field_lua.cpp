/*
 * Wraps a Lua function as an InputField validator, which passes it the text and the typed
 * character as UTF-8 strings and turns its answer back into one character.
 */
#include "lua/engine_view/input_field_lua.h"

#include <memory>
#include <string>

#include "engine/utf8.h"
#include "lua/class.h"

namespace lua {

engine::InputField::Validator TextValidator(Function fn) {
  return TextValidator(std::make_shared<const Function>(std::move(fn)));
}

engine::InputField::Validator TextValidator(std::shared_ptr<const Function> held) {
  return [held](const std::string& text, int, char32_t added) -> char32_t {
    // Without a callable function the character passes unchanged.
    if (!held->valid()) return added;
    std::string typed;
    engine::utf8::Append(added, typed);
    auto results = held->TryCall(text, typed);
    // A failed call, no result or an empty string gives 0.
    if (!results || results->empty()) return 0;
    const std::string& answer = results->front().string();
    if (answer.empty()) return 0;
    size_t pos = 0;
    // Only the answer's first character counts: "AB" gives A.
    return engine::utf8::Next(answer, pos);
  };
}

}  // namespace lua
