#pragma once
// The UI controls' entries in the component registry: their fields,
// script properties, methods and enums (see templates/component_registry.h).
namespace engine {

// Called by RegisterEngineComponents; idempotent like it.
void RegisterUiComponents();

}  // namespace engine
