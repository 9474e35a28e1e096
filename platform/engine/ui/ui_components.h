#pragma once
// The UI layer's entries in the component registry: the controls' fields
// for templates and copies, and the methods persistent listeners may call.
//
// The core does not know the UI layer, so nothing registers these types on
// its own: whoever sets up a program or a test that loads UI templates calls
// RegisterUiComponents() first (shell::Install does). An explicit call, not
// a static registrar: a static library drops object files nothing refers to.
namespace engine {

// Idempotent and thread-safe; registers the core's types first.
void RegisterUiComponents();

}  // namespace engine
