#pragma once
// The engine as the scripts see it: Object, SceneObject, Component,
// Behaviour, a class for every registered component type (made from its
// description: register the types before a state opens), Application,
// Time, Debug, print, render textures, screen points, Snapshot and the
// Automation table.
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
void BindApplication(State& state);  // Application
void BindTime(State& state);         // Time
void BindTween(State& state);        // Tween
void BindLog(State& state);          // print, Debug

}  // namespace lua
