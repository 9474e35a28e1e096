#pragma once
// A surface that draws nothing and sums up what it is given (triangles,
// clips, textures and their sizes): two frames with the same sum draw the
// same picture unless a texture changed its pixels in place.
#include <cstdint>
#include <memory>

#include "engine/ui/snapshot/draw_surface.h"

namespace window {

class DrawingHash final : public engine::DrawSurface {
 public:
  DrawingHash(int width, int height, uint64_t* sum) : width_(width), height_(height), sum_(sum) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  void Clear(engine::Rgba8 color) override;
  void SetClip(engine::Rect clip) override;
  void SetGrey(bool grey) override;
  void DrawTriangle(const engine::ScreenVertex& a, const engine::ScreenVertex& b, const engine::ScreenVertex& c,
                    const engine::DrawSource& source, engine::Color tint) override;
  std::unique_ptr<engine::DrawSurface> MakeSurface(int width, int height) override;
  void MakeOpaque() override;

 private:
  void Add(const void* data, size_t bytes);
  int width_, height_;
  uint64_t* sum_;
};

}  // namespace window
