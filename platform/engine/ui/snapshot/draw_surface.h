#pragma once
// Where the canvases are drawn: the software rasteriser's texture (the
// reference picture) or a GPU target. The snapshot's walk over the canvases
// (snapshot.h) decides what is drawn, in which order, clipped where, and
// hands each triangle to a surface; a surface only rasterises, by the rules
// of rasterizer.h.
#include <memory>

#include "engine/math.h"
#include "engine/ui/snapshot/rasterizer.h"

namespace engine {

class DrawSurface;
class Texture;

// What a triangle samples at its uv: a texture's pixels, what was drawn
// into another surface of the same kind (a render texture), or nothing
// (plain vertex colours).
struct DrawSource {
  const Texture* pixels = nullptr;
  const DrawSurface* drawn = nullptr;
  bool empty() const { return !pixels && !drawn; }
};

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Every pixel becomes `color` (no blending).
  virtual void Clear(Rgba8 color) = 0;
  // Pixel centres outside `clip` (pixels) are left alone.
  virtual void SetClip(Rect clip) = 0;
  virtual void SetGrey(bool grey) = 0;
  virtual void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                            const DrawSource& source, Color tint) = 0;
  // A new surface of the same kind for a render texture's picture, cleared
  // transparent; null when it cannot be made.
  virtual std::unique_ptr<DrawSurface> MakeSurface(int width, int height) = 0;
  // Alpha becomes opaque everywhere (a target without an alpha channel).
  virtual void MakeOpaque() = 0;
};

// The software rasteriser as a surface, drawing into `target`.
class RasterSurface final : public DrawSurface {
 public:
  explicit RasterSurface(Texture& target) : target_(target), raster_(target) {}
  // Owns a new transparent texture of that size.
  RasterSurface(int width, int height);

  Texture& texture() { return target_; }
  const Texture& texture() const { return target_; }

  int width() const override;
  int height() const override;
  void Clear(Rgba8 color) override { raster_.Clear(color); }
  void SetClip(Rect clip) override { raster_.SetClip(clip); }
  void SetGrey(bool grey) override { raster_.SetGrey(grey); }
  void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawSource& source,
                    Color tint) override;
  std::unique_ptr<DrawSurface> MakeSurface(int width, int height) override;
  void MakeOpaque() override;

 private:
  std::shared_ptr<Texture> owned_;
  Texture& target_;
  Rasterizer raster_;
};

}  // namespace engine
