#pragma once
// The script layer's members of the UI layer's types, added to their
// descriptions: what takes a Lua function, which the UI layer below the
// scripts cannot name (EventTrigger's listeners, InputField's validators).
namespace lua {

// Registers the UI layer's types first; runs once. Call it instead of
// engine::RegisterUiComponents where Lua states open.
void RegisterUiScriptMembers();

}  // namespace lua
