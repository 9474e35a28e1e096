#pragma once
// The engine as the scripts see it: Object, SceneObject, Component,
// Behaviour, Transform, Application, Time, Debug, print, the UI
// controls, canvases and cameras, and the Automation table.
//
// The engine library cannot depend on Lua, so its script face lives here,
// one file per area. Classes bound later (UI components, managers) register
// with lua::Class and declare one of these as their base; GetComponent and
// every other push then hand them out as their own class.
#include "lua/class.h"

namespace lua {

// Everything below, in dependency order.
void OpenEngineView(State& state);

void BindObjects(State& state);      // Object, SceneObject, Component, Behaviour
void BindTransform(State& state);    // Transform (after BindObjects)
void BindApplication(State& state);  // Application
void BindTime(State& state);         // Time
void BindLog(State& state);          // print, Debug

}  // namespace lua
