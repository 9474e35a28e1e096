#pragma once
// A picture of what the UI would show: the canvases drawn in order into an
// RGBA texture, or a PNG file.
//
// Root canvases go back to front (Canvas::RootCanvasesInDrawOrder); inside
// a canvas, depth-first over its active objects, a parent before its
// children, children in sibling order. Each enabled graphic's mesh goes
// from its local space through its world matrix to the screen (an overlay's
// world units are pixels; a camera canvas is seen through its camera). Its
// colours are the vertex colours times the texel of its main texture (the
// material's when it has none) at uv0, times the material's colour, clipped
// to the masks above it. What a material's shader declared
// (drawing_features.h) changes that: grey draws each colour as its
// luminance (Desaturate, rasterizer.h); a uv1 atlas draws the triangles
// whose uv1 is not zero (the emoji of an emoji text) from that texture at
// uv1 instead, in its colours times the vertex alpha and the material's
// colour. A render texture shows what the canvases seen by
// its camera draw into it. The screen starts opaque black.
//
// Before drawing, the canvas update runs (as a frame would) until nothing
// is left dirty (a few rounds at most), so what was changed since the last
// frame shows too, also texts whose font texture grew meanwhile.
#include <memory>
#include <string>

namespace engine {

class DrawSurface;
class Texture;

namespace Snapshot {

// The screen's size (engine::Screen) unless a size is given; the picture is
// scaled to it. Null when the size is not positive or above the largest
// texture.
std::shared_ptr<Texture> Render();
std::shared_ptr<Texture> Render(int width, int height);
// The same picture drawn onto `screen` (the screen scaled to its size):
// the GPU renderer draws the canvases through this very walk.
void Draw(DrawSurface& screen);
// Renders and writes a PNG to `path` (parent folders made). False and
// `error` (one line naming the file) when it cannot be written.
bool WritePng(const std::string& path, std::string* error);
// The same for `relative` (a safe relative path) below `folder`, following
// no symbolic link on the way: a planted link is an error, never a write
// somewhere else.
bool WritePngInside(const std::string& folder, const std::string& relative, std::string* error);

}  // namespace Snapshot
}  // namespace engine
