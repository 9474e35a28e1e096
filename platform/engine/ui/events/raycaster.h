#pragma once
// Which graphics a screen point lands on. Root canvases are tried top-most
// first (the reverse of Canvas::RootCanvasesInDrawOrder); within a canvas
// the graphic drawn last comes first (drawing follows the hierarchy, depth
// first, children in order). A graphic counts when it is a raycast target,
// active and enabled, seen by the canvas's camera, its rectangle holds the
// point, and no canvas group above it stops raycasts and no hit filter on
// the way down refuses the point.
#include <vector>

#include "engine/math.h"
#include "engine/ui/events/pointer_event.h"

namespace engine {

class Canvas;

namespace Raycaster {

// Appends the hits, top-most first, to `hits` (cleared first).
void RaycastAll(Vector2 screenPoint, std::vector<RaycastHit>& hits);
// The hits on one canvas's tree, top-most first, appended.
void RaycastCanvas(Canvas& canvas, Vector2 screenPoint, std::vector<RaycastHit>& hits);

}  // namespace Raycaster
}  // namespace engine
