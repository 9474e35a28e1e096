#pragma once
// Makes the shell known to the engine and the framework: its component
// types for templates, its facade with the start-up command, and its script
// bindings for every Lua state the Lua manager opens. Call once before the
// start-up scene loads; Uninstall after the Player has shut down (it also
// removes the boot console an application installed, shell/boot/boot_console.h).

namespace shell {

void Install();
// The shell's component types (its module table, install.cpp), after the
// engine's; runs once. Install calls it; so does a test that loads shell
// templates or binds the shell's classes without installing the shell.
void RegisterShellComponents();
// Reads the shell's own settings (endpoints, switches, secrets) once, so a
// missing or malformed one is a start-up error. Throws engine::SettingsError.
void CheckSettings();
void Uninstall();

}  // namespace shell
