/*
 * Draws the canvases' triangles into offscreen textures with OpenGL, in batches. A GlSurface
 * gathers triangles while clip, tint, grey and texture stay the same, and Flush sends them in one
 * call when that state changes or the pixels are needed. The surfaces share a GlRenderer, which
 * holds the program, the vertex buffer, the GPU copies of engine textures and the targets waiting
 * to be reused. DrawFrame sets up the program, vertex array and blending that Flush relies on, so
 * drawing belongs inside it; at its end it drops copies long unused and moves retired targets on
 * one step.
 */
#include "window/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/assets/asset_types.h"
#include "engine/ui/snapshot/snapshot.h"

namespace window {
namespace {

// Positions in pixels from the bottom-left corner, colours in 0..255.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
uniform vec2 targetSize;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = color;
  vUv = uv;
  gl_Position = vec4(position / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The rasteriser's arithmetic: the texel a coordinate falls in (clamped),
// colour times texel times tint rounded to a byte, a clear result not
// drawn, grey as the luminance in integers.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D image;
uniform int textured;
uniform vec4 tint;
uniform int grey;
out vec4 fragColor;
void main() {
  vec4 src = vColor;
  if (textured != 0) {
    ivec2 size = textureSize(image, 0);
    ivec2 t = clamp(ivec2(floor(vUv * vec2(size))), ivec2(0), size - 1);
    src *= texelFetch(image, t, 0);
  }
  vec4 s = clamp(floor(src * tint + 0.5), 0.0, 255.0);
  if (s.a == 0.0) discard;
  if (grey != 0) s.rgb = vec3(floor((299.0 * s.r + 587.0 * s.g + 114.0 * s.b + 500.0) / 1000.0));
  fragColor = s / 255.0;
}
)";

// Indexes into uniforms_; the order must match the names array in Create.
enum Uniform { kTargetSize, kImage, kTextured, kTint, kGrey };

// Frames a texture's copy is kept without being drawn.
constexpr int64_t kKeepFrames = 600;

// Returns 0 on failure, with the driver's log in `error` and the shader already deleted.
GLuint Compile(GLenum kind, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[512] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  *error = std::string("the GPU renderer's shader does not compile: ") + log;
  glDeleteShader(shader);
  return 0;
}

GLuint NewTexture(int width, int height, const void* pixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter wants mipmaps, and a texture without them counts as incomplete
  // and samples as black. Only level 0 is ever filled here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Null pixels reserve the storage but leave its contents undefined; GlSurface clears the texture
  // it makes this way.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return texture;
}

// The first pixel column (row) whose centre is at or past `edge`.
int FirstCentreFrom(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error) {
  std::unique_ptr<GlRenderer> renderer(new GlRenderer());
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return nullptr;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return nullptr;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The linked program no longer needs the shaders; while they stay attached, GL only marks them
  // and frees them with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[512] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *error = std::string("the GPU renderer's shader does not link: ") + log;
    glDeleteProgram(program);
    return nullptr;
  }
  renderer->program_ = program;
  const char* names[] = {"targetSize", "image", "textured", "tint", "grey"};
  for (int i = 0; i < 5; ++i) renderer->uniforms_[i] = glGetUniformLocation(program, names[i]);

  glGenVertexArrays(1, &renderer->vao_);
  glGenBuffers(1, &renderer->vbo_);
  glBindVertexArray(renderer->vao_);
  glBindBuffer(GL_ARRAY_BUFFER, renderer->vbo_);
  // One vertex is 20 bytes: position at 0 (two floats), colour at 8 (four bytes), uv at 12 (two
  // floats). This must match the order in which DrawTriangle fills a Vertex.
  constexpr GLsizei stride = sizeof(float) * 4 + 4;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  // Not normalised, so the shader receives colours as 0 to 255 and does its rounding on that
  // scale.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<const void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
  return renderer;
}

GlRenderer::~GlRenderer() {
  // The renderer must outlive its surfaces, since their destructors call Retire on it.
  for (auto& [texture, upload] : uploaded_) glDeleteTextures(1, &upload.name);
  // Called twice on purpose: the first call deletes the free targets and moves the retired ones
  // into their place, the second deletes those.
  ReleaseRetired();
  ReleaseRetired();
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

std::unique_ptr<GlSurface> GlRenderer::MakeScreen(int width, int height) {
  auto screen = std::make_unique<GlSurface>(*this, width, height);
  if (!screen->ok()) return nullptr;
  return screen;
}

void GlRenderer::DrawFrame(GlSurface& screen) {
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 =
  // 0.75. With the colour factors it would stay at 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The sampler reads unit 0, the unit made active on the next line, so the later glBindTexture
  // calls land where the shader looks.
  glUniform1i(uniforms_[kImage], 0);
  glActiveTexture(GL_TEXTURE0);
  engine::Snapshot::Draw(screen);
  // The last batch has no change of state after it to send it.
  screen.Flush();
  for (auto it = uploaded_.begin(); it != uploaded_.end();) {
    // A copy last used in frame 100 goes at the end of frame 700. Only frames really drawn are
    // counted, because Present skips DrawFrame when nothing changed.
    if (frame_ - it->second.lastUsed < kKeepFrames) {
      ++it;
    } else {
      glDeleteTextures(1, &it->second.name);
      it = uploaded_.erase(it);
    }
  }
  ReleaseRetired();
  ++frame_;
  // Left enabled, the last batch's scissor would also cut clears and blits done outside the frame.
  glDisable(GL_SCISSOR_TEST);
}

GLuint GlRenderer::TextureFor(const engine::Texture& texture) {
  // The key is the texture's address; a first use creates an entry whose name is 0, which makes
  // the code below upload it.
  Upload& upload = uploaded_[&texture];
  upload.lastUsed = frame_;
  if (upload.name && upload.revision == texture.revision()) return upload.name;
  const int w = texture.width(), h = texture.height();
  // With the size unchanged the storage is overwritten in place and keeps its name; otherwise a
  // new texture is needed.
  if (upload.name && upload.width == w && upload.height == h) {
    glBindTexture(GL_TEXTURE_2D, upload.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels().data());
  } else {
    if (upload.name) glDeleteTextures(1, &upload.name);
    upload.name = NewTexture(w, h, texture.pixels().data());
  }
  upload.revision = texture.revision();
  upload.width = w, upload.height = h;
  return upload.name;
}

void GlRenderer::UploadVertices(const void* data, size_t bytes) {
  // New storage each time: draws still queued keep reading the old one, so
  // the driver need not finish them first (a tiling one would rasterise the
  // whole frame so far at every batch).
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

bool GlRenderer::Reuse(int width, int height, GLuint* framebuffer, GLuint* texture) {
  // Only an exact size will do. The entry leaves free_, so a target never has two owners. It still
  // holds its old picture, which the GlSurface constructor clears.
  for (size_t i = 0; i < free_.size(); ++i)
    if (free_[i].width == width && free_[i].height == height) {
      *framebuffer = free_[i].framebuffer;
      *texture = free_[i].texture;
      free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void GlRenderer::Retire(GLuint framebuffer, GLuint texture, int width, int height) {
  retired_.push_back({framebuffer, texture, width, height});
}

// What this frame let go of is free for the next; what the last one let go
// of and this one did not take is deleted.
void GlRenderer::ReleaseRetired() {
  for (const Target& t : free_) {
    glDeleteFramebuffers(1, &t.framebuffer);
    glDeleteTextures(1, &t.texture);
  }
  // The names in free_ have just been deleted. The swap puts them into retired_, and clearing that
  // keeps Reuse from handing them out later.
  free_.swap(retired_);
  retired_.clear();
}

GlSurface::GlSurface(GlRenderer& renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  // Without a size ok_ is never set, and the drawing methods then do nothing.
  if (width <= 0 || height <= 0) return;
  if (renderer.Reuse(width, height, &framebuffer_, &color_)) {
    // The status check and the clear below act on the bound framebuffer, so a reused one is bound
    // too.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  } else {
    color_ = NewTexture(width, height, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &color_);
    framebuffer_ = color_ = 0;
    return;
  }
  ok_ = true;
  damage_[2] = width;
  damage_[3] = height;
  next_.scissor[2] = width;
  next_.scissor[3] = height;
  // Both states start out equal, with a scissor over the whole surface.
  pending_ = next_;
  glViewport(0, 0, width, height);
  // The clear must reach the whole target, whatever scissor the last batch of another surface
  // left. Flush sets framebuffer, viewport, scissor and texture anew for its batch, so making a
  // surface in mid-frame does not upset the others.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

GlSurface::~GlSurface() {
  // Triangles of other surfaces still batched may sample this one: it goes
  // at the end of the frame.
  if (framebuffer_) renderer_.Retire(framebuffer_, color_, width_, height_);
}

void GlSurface::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

void GlSurface::Flush() {
  if (batch_.empty() || !ok_) {
    batch_.clear();
    return;
  }
  Bind();
  // The batch belongs to pending_. By now next_ may already describe the triangle that caused this
  // flush.
  const State& s = pending_;
  glEnable(GL_SCISSOR_TEST);
  // The scissor is kept as edges while GL wants a size: {10, 20, 110, 70} becomes 100 x 50 at (10,
  // 20).
  glScissor(s.scissor[0], s.scissor[1], s.scissor[2] - s.scissor[0], s.scissor[3] - s.scissor[1]);
  glUniform2f(renderer_.uniform(kTargetSize), static_cast<float>(width_), static_cast<float>(height_));
  glUniform4f(renderer_.uniform(kTint), s.tint[0], s.tint[1], s.tint[2], s.tint[3]);
  glUniform1i(renderer_.uniform(kGrey), s.grey ? 1 : 0);
  // Texture name 0 stands for no texture, and the shader then uses the vertex colour alone.
  glUniform1i(renderer_.uniform(kTextured), s.texture ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  renderer_.UploadVertices(batch_.data(), batch_.size() * sizeof(Vertex));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  batch_.clear();
}

std::shared_ptr<engine::Texture> GlSurface::ReadBack() {
  // Triangles still waiting belong to the picture, so they are drawn before it is read.
  Flush();
  auto picture = std::make_shared<engine::Texture>(width_, height_, "Window");
  if (!ok_) return picture;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, picture->pixels().data());
  return picture;
}

void GlSurface::Clear(engine::Rgba8 color) {
  // The waiting triangles need not be drawn: their scissors lie within damage_, and the clear
  // covers all of that.
  batch_.clear();
  if (!ok_) return;
  Bind();
  glEnable(GL_SCISSOR_TEST);
  // Limited by damage_ and not by the clip, so the pixels outside the damage keep the last frame's
  // picture.
  glScissor(damage_[0], damage_[1], damage_[2] - damage_[0], damage_[3] - damage_[1]);
  glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlSurface::SetClip(engine::Rect clip) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // A clip that is not finite leaves an empty scissor, and DrawTriangle then draws nothing.
  if (std::isfinite(clip.x) && std::isfinite(clip.y) && std::isfinite(clip.width) && std::isfinite(clip.height)) {
    x0 = std::clamp(FirstCentreFrom(clip.xMin()), 0, width_);
    x1 = std::clamp(FirstCentreFrom(clip.xMax()), 0, width_);
    y0 = std::clamp(FirstCentreFrom(clip.yMin()), 0, height_);
    y1 = std::clamp(FirstCentreFrom(clip.yMax()), 0, height_);
  }
  x0 = std::max(x0, damage_[0]), y0 = std::max(y0, damage_[1]);
  x1 = std::min(x1, damage_[2]), y1 = std::min(y1, damage_[3]);
  next_.scissor[0] = x0, next_.scissor[1] = y0;
  // Keeps the size from going negative, which glScissor rejects. A clip of columns 0 to 50 with
  // damage from 80 to 100 gives x0 = 80 and x1 = 50, stored as the empty range 80 to 80.
  next_.scissor[2] = std::max(x0, x1), next_.scissor[3] = std::max(y0, y1);
}

void GlSurface::SetGrey(bool grey) { next_.grey = grey; }

void GlSurface::LimitTo(int x0, int y0, int x1, int y1) {
  Flush();
  damage_[0] = std::clamp(x0, 0, width_), damage_[1] = std::clamp(y0, 0, height_);
  // The far edges are clamped to no less than the near ones, so crossed bounds become an empty
  // box.
  damage_[2] = std::clamp(x1, damage_[0], width_), damage_[3] = std::clamp(y1, damage_[1], height_);
  // SetClip is what intersects the scissor with damage_, so a new limit takes hold only through
  // it. This also puts the clip back to the whole surface.
  SetClip({0, 0, static_cast<float>(width_), static_cast<float>(height_)});
}

void GlSurface::DrawTriangle(const engine::ScreenVertex& a, const engine::ScreenVertex& b,
                             const engine::ScreenVertex& c, const engine::DrawSource& source, engine::Color tint) {
  // Leaves before TextureFor, so a triangle that is clipped away uploads no texture.
  if (!ok_ || next_.scissor[2] <= next_.scissor[0] || next_.scissor[3] <= next_.scissor[1]) return;
  GLuint texture = 0;
  if (source.pixels) {
    // A texture without pixels keeps name 0, so its triangle is drawn in plain colour.
    if (source.pixels->width() > 0 && source.pixels->height() > 0) texture = renderer_.TextureFor(*source.pixels);
  } else if (source.drawn && source.drawn != this) {
    // Surfaces of one picture are all of one kind; what was drawn into it
    // so far must be there before this samples it.
    auto* drawn = const_cast<GlSurface*>(static_cast<const GlSurface*>(source.drawn));
    // This leaves the other surface's framebuffer bound, which does no harm: the Flush of this
    // surface binds its own again.
    drawn->Flush();
    texture = drawn->colorTexture();
  }
  // Clamping comes before the comparison, so tints of 1.2 and 1.0 count as the same and can share
  // a batch.
  const float t[4] = {std::clamp(tint.r, 0.f, 1.f), std::clamp(tint.g, 0.f, 1.f), std::clamp(tint.b, 0.f, 1.f),
                      std::clamp(tint.a, 0.f, 1.f)};
  std::copy(t, t + 4, next_.tint);
  next_.texture = texture;
  if (!(next_ == pending_)) {
    // The flush must come before the assignment, because it draws the old batch with pending_.
    Flush();
    pending_ = next_;
  }
  for (const engine::ScreenVertex* v : {&a, &b, &c})
    batch_.push_back({v->position.x, v->position.y, v->color.r, v->color.g, v->color.b, v->color.a, v->uv.x, v->uv.y});
}

std::unique_ptr<engine::DrawSurface> GlSurface::MakeSurface(int width, int height) {
  auto surface = std::make_unique<GlSurface>(renderer_, width, height);
  if (!surface->ok()) return nullptr;
  return surface;
}

void GlSurface::MakeOpaque() {
  // What waits is drawn first, so the picture made opaque is the finished one.
  Flush();
  if (!ok_) return;
  Bind();
  glDisable(GL_SCISSOR_TEST);
  // Only alpha is written, so the clear sets it to 1 across the whole surface and leaves the
  // colours as they are.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The mask is global GL state; left as it was, later drawing on other surfaces would change
  // alpha only.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace window
