#pragma once
// Script face of canvases, cameras and screen points:
//   local canvas = go:GetComponent("Canvas")
//   canvas.sortingOrder = 3; print(canvas.scaleFactor)
//   local cam = Camera.main
//   local p = cam:ScreenToWorldPoint({x = 960, y = 540, z = 10})
//   if ScreenPoint.RectangleContains(button.transform, {x = 10, y = 20}, cam) then ... end
// Bound after OpenEngineView's base classes (they derive from Behaviour).
#include "lua/class.h"

namespace lua {

void BindCanvas(State& state);

}  // namespace lua
