#pragma once
// The UI controls' entries in the component registry: their fields for
// templates and copies, and the methods persistent listeners may call.
namespace engine {

// Called by RegisterEngineComponents; idempotent like it.
void RegisterUiComponents();

}  // namespace engine
