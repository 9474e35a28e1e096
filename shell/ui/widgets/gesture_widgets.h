#pragma once
// Makes the paged views, the pinch zoom, the drag panel, the toolbar, the
// double-click listener and the gift-crate popup known to object templates
// and scripts.

namespace shell {

void RegisterGestureWidgets();

}  // namespace shell
