#pragma once
// The UI controls' entries in the component registry: their fields,
// script properties, methods and enums (see templates/component_registry.h).
//
// The core does not know the UI layer, so nothing registers these types on
// its own: whoever sets up a program or a test that loads UI templates or
// opens a Lua state calls RegisterUiComponents() first (shell::Install
// does). See templates/component_module.h. Defined in registration/, the
// one folder that includes all the others.
namespace engine {

// The UI layer's module table (ui_components.cpp), after the core's. Runs
// once; thread-safe.
void RegisterUiComponents();

}  // namespace engine
