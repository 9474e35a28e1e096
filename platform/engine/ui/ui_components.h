#pragma once
// The UI controls' entries in the component registry: their fields,
// script properties, methods and enums (see templates/component_registry.h).
//
// The core does not know the UI layer, so nothing registers these types on
// its own: whoever sets up a program or a test that loads UI templates calls
// RegisterUiComponents() first (shell::Install does). An explicit call, not
// a static registrar: a static library drops object files nothing refers to.
// Defined in registration/, the one folder that includes all the others.
namespace engine {

// Idempotent and thread-safe; registers the core's types first.
void RegisterUiComponents();

}  // namespace engine
