#pragma once
// The registry entries of the editing, list and scrolling controls:
// InputField, Dropdown (and its list rows), ScrollView, Scrollbar.
namespace engine {

// Called by RegisterUiComponents, after Control is registered.
void RegisterEditAndScrollControls();

}  // namespace engine
