#pragma once
// The descriptions of the localized text components (templates, copies,
// scripts). Registering again starts afresh; the engine's UI types are
// registered first (RegisterUiComponents).

namespace shell {

void RegisterLocalizedTextComponents();

}  // namespace shell
