/*
 * Adapts the software rasteriser to DrawSurface, resolving each source to the texture it samples
 * or to none for plain vertex colours.
 */
#include "engine/ui/snapshot/draw_surface.h"

#include "engine/assets/asset_types.h"

namespace engine {

// Relies on owned_ being declared before target_ and raster_: members initialise in declaration
// order, and both bind to *owned_.
RasterSurface::RasterSurface(int width, int height)
    : owned_(std::make_shared<Texture>(width, height)), target_(*owned_), raster_(*owned_) {}

int RasterSurface::width() const { return target_.width(); }
int RasterSurface::height() const { return target_.height(); }

void RasterSurface::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                                 const DrawSource& source, Color tint) {
  const Texture* pixels = source.pixels;
  // Surfaces of one picture are all of one kind.
  if (!pixels && source.drawn) pixels = &static_cast<const RasterSurface*>(source.drawn)->texture();
  raster_.DrawTriangle(a, b, c, pixels, tint);
}

std::unique_ptr<DrawSurface> RasterSurface::MakeSurface(int width, int height) {
  return std::make_unique<RasterSurface>(width, height);
}

void RasterSurface::MakeOpaque() {
  auto& px = target_.pixels();
  // Alpha is the fourth byte of each pixel, so bytes 3, 7, 11 and so on are set.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
}

}  // namespace engine
