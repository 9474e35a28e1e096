#pragma once
// The canvases drawn by OpenGL 3.3 core: the snapshot's walk over the
// canvases (Snapshot::Draw) hands its triangles to GlSurface, which draws
// them by the software rasteriser's rules (nearest texels, vertex colour
// times texel times tint rounded to 8 bits, grey as the integer luminance,
// straight alpha "over"), so that the window shows the reference picture.
// Each surface is a framebuffer of its own; triangles are batched until
// the state they are drawn with changes. Needs a current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ui/snapshot/draw_surface.h"
#include "window/gl.h"

namespace engine {
class Texture;
}

namespace window {

class GlSurface;

// What the surfaces of one context share: the program, the vertex buffer
// and the textures uploaded for the frame being drawn.
class GlRenderer {
 public:
  // Null and `error` (one line) when the shader cannot be built.
  static std::unique_ptr<GlRenderer> Create(std::string* error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the canvases into `screen` (made with MakeScreen); a texture is
  // uploaded again when its pixels changed, and let go after a while
  // without use.
  void DrawFrame(GlSurface& screen);
  std::unique_ptr<GlSurface> MakeScreen(int width, int height);

  // Internal to the surfaces.
  GLuint TextureFor(const engine::Texture& texture);
  GLuint program() const { return program_; }
  GLint uniform(int which) const { return uniforms_[which]; }
  void UploadVertices(const void* data, size_t bytes);
  // A framebuffer with a colour texture of that size, one a past frame let
  // go of if there is one (false: make one).
  bool Reuse(int width, int height, GLuint* framebuffer, GLuint* texture);
  // Free for reuse after the frame.
  void Retire(GLuint framebuffer, GLuint texture, int width, int height);

 private:
  GlRenderer() = default;
  void ReleaseRetired();
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint uniforms_[6] = {};
  // A texture's copy, kept while frames use it and redone when its
  // revision moves on.
  struct Upload {
    GLuint name = 0;
    uint64_t revision = 0;
    int width = 0, height = 0;
    int64_t lastUsed = 0;  // the frame
  };
  struct Target {
    GLuint framebuffer = 0, texture = 0;
    int width = 0, height = 0;
  };
  int64_t frame_ = 0;
  std::vector<Target> retired_, free_;
  std::unordered_map<const engine::Texture*, Upload> uploaded_;
};

class GlSurface final : public engine::DrawSurface {
 public:
  GlSurface(GlRenderer& renderer, int width, int height);
  ~GlSurface() override;
  GlSurface(const GlSurface&) = delete;
  GlSurface& operator=(const GlSurface&) = delete;

  bool ok() const { return ok_; }
  GLuint framebuffer() const { return framebuffer_; }
  GLuint colorTexture() const { return color_; }
  // Draws what is batched.
  void Flush();
  // From now on only pixels in [x0, x1) x [y0, y1) are cleared and drawn
  // (the rest keeps the last frame); the whole surface at first.
  void LimitTo(int x0, int y0, int x1, int y1);
  // The pixels, rows bottom-up like engine::Texture.
  std::shared_ptr<engine::Texture> ReadBack();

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
  struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
  };
  struct State {
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;
    float tint[4] = {1, 1, 1, 1};
    bool grey = false;
    int scissor[4] = {0, 0, 0, 0};
    bool operator==(const State&) const = default;
  };
  void Bind();

  GlRenderer& renderer_;
  int width_, height_;
  GLuint framebuffer_ = 0, color_ = 0;
  bool ok_ = false;
  int damage_[4] = {0, 0, 0, 0};
  State pending_, next_;
  std::vector<Vertex> batch_;
};

}  // namespace window
