#pragma once
// What changed on the screen between two frames. A DrawingRecorder is a
// surface that draws nothing: it notes, for each triangle the canvases
// draw, a digest of everything that decides its pixels (corners, colours,
// tint, clip, grey, the texture and its revision, what a render texture it
// samples was drawn with) and the pixels it can touch. Two frames' notes
// compared give the box to draw again; nothing changed, nothing to draw.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/snapshot/draw_surface.h"

namespace window {

// Pixels [x0, x1) x [y0, y1), from the bottom left.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  void Add(const PixelBox& other);
  bool operator==(const PixelBox&) const = default;
};

struct DrawnPiece {
  uint64_t digest = 0;
  PixelBox box;
  bool operator==(const DrawnPiece&) const = default;
};

class DrawingRecorder final : public engine::DrawSurface {
 public:
  // `pieces` null: a render texture's picture, summed up in digest() only.
  DrawingRecorder(int width, int height, std::vector<DrawnPiece>* pieces);

  uint64_t digest() const { return digest_; }

  int width() const override { return width_; }
  int height() const override { return height_; }
  void Clear(engine::Rgba8 color) override;
  void SetClip(engine::Rect clip) override;
  void SetGrey(bool grey) override { grey_ = grey; }
  void DrawTriangle(const engine::ScreenVertex& a, const engine::ScreenVertex& b, const engine::ScreenVertex& c,
                    const engine::DrawSource& source, engine::Color tint) override;
  std::unique_ptr<engine::DrawSurface> MakeSurface(int width, int height) override;
  void MakeOpaque() override;

 private:
  int width_, height_;
  std::vector<DrawnPiece>* pieces_;
  uint64_t digest_;
  engine::Rect clip_;
  PixelBox clipBox_;
  bool grey_ = false;
};

// The box holding every piece that differs between the frames (the whole
// screen when they drew different numbers of pieces).
PixelBox Damage(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now, int width, int height);

}  // namespace window
