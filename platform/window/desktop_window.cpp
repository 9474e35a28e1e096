/*
 * Opens an OpenGL window, shows the canvases letterboxed in it and passes its events on as engine
 * input. Layout fits the picture's box into the drawable and remakes the offscreen screen when the
 * box changes size; ToScreen uses the same box to map the pointer back. Present first records the
 * frame, compares it with the last one recorded, and only draws, blits and swaps when pixels
 * differ, the window is dirty or the caller forces it. Layout has to run before either gives a
 * useful result, so Open ends with it.
 */
#include "window/desktop_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/asset_types.h"
#include "engine/ui/events/input.h"
#include "engine/ui/snapshot/snapshot.h"
#include "window/damage.h"
#include "window/gl.h"
#include "window/gl_renderer.h"

namespace window {
namespace {

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

std::optional<engine::Key> KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return engine::Key::Return;
    case SDLK_ESCAPE: return engine::Key::Escape;
    case SDLK_TAB: return engine::Key::Tab;
    case SDLK_LEFT: return engine::Key::LeftArrow;
    case SDLK_RIGHT: return engine::Key::RightArrow;
    case SDLK_UP: return engine::Key::UpArrow;
    case SDLK_DOWN: return engine::Key::DownArrow;
    default: return std::nullopt;
  }
}

// The second finger of a pinch: mirrored about the press point.
constexpr int kMouseFinger = 0, kMirrorFinger = 1;
// Reflects through a point: with the press at (100, 100), a pointer at (130, 90) puts the other
// finger at (70, 110).
engine::Vector2 Mirrored(engine::Vector2 point, engine::Vector2 about) {
  return {2 * about.x - point.x, 2 * about.y - point.y};
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
  if (options.screenWidth <= 0 || options.screenHeight <= 0) {
    *error = "--window: the screen has no size";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = "--window: no display to open a window on (" + std::string(SDL_GetError()) + ")";
    return nullptr;
  }
  // Drivers that draw nowhere a person sees are no display.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    // No DesktopWindow exists yet to undo the initialisation, so it is undone by hand here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *error = "--window: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)";
    return nullptr;
  }
  // From here on a failed step just returns: the destructor of w releases whatever was made so far
  // and quits the video subsystem.
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->options_ = options;
  // SDL reads these attributes when it creates the window and the context, so they are set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  // The screen's aspect, as large as the desktop's share allows (never larger than the screen).
  int width = options.screenWidth, height = options.screenHeight;
  SDL_Rect desktop{};
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    // A 1080 x 1920 screen on a usable desktop of 1920 x 1080 with a share of 0.9 gives min(1,
    // 1.6, 0.50625), so the window opens at 547 x 972.
    const double fit = std::min({1.0, desktop.w * options.desktopShare / width, desktop.h * options.desktopShare / height});
    width = std::max(1, static_cast<int>(std::lround(width * fit)));
    height = std::max(1, static_cast<int>(std::lround(height * fit)));
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                flags);
  if (!w->window_) {
    *error = SdlError("--window: cannot open a window");
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    *error = SdlError("--window: no OpenGL 3.3 core context");
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // Needs the context just created, which SDL has made current.
  w->renderer_ = GlRenderer::Create(error);
  if (!w->renderer_) return nullptr;
  SDL_StartTextInput();
  w->Layout();
  return w;
}

DesktopWindow::~DesktopWindow() {
  if (context_) SDL_GL_MakeCurrent(window_, context_);  // the GL objects go with their own context
  // The screen goes before the renderer, because its destructor hands its framebuffer and texture
  // back to the renderer.
  screen_.reset();
  renderer_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  // Matches the successful SDL_InitSubSystem in Open, which comes before a DesktopWindow is
  // constructed.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t DesktopWindow::windowId() const { return SDL_GetWindowID(window_); }

engine::Rect DesktopWindow::viewportInWindow() const { return boxPoints_; }

void DesktopWindow::Layout() {
  int pointsW = 1, pointsH = 1;
  SDL_GetWindowSize(window_, &pointsW, &pointsH);
  // On a high-DPI display the drawable has more pixels than the window has points. Drawing uses
  // the pixels, the mouse uses the points, so both sizes are needed.
  SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
  drawableW_ = std::max(1, drawableW_), drawableH_ = std::max(1, drawableH_);
  const double sw = options_.screenWidth, sh = options_.screenHeight;
  // The smaller ratio makes the whole screen fit: 1080 x 1920 in a 1920 x 1080 drawable gives
  // 0.5625, a box of 608 x 1080 and boxX_ = 656.
  const double fit = std::min(drawableW_ / sw, drawableH_ / sh);
  boxW_ = std::clamp(static_cast<int>(std::lround(sw * fit)), 1, drawableW_);
  boxH_ = std::clamp(static_cast<int>(std::lround(sh * fit)), 1, drawableH_);
  boxX_ = (drawableW_ - boxW_) / 2;
  boxY_ = (drawableH_ - boxH_) / 2;
  const double toPointsX = static_cast<double>(pointsW) / drawableW_, toPointsY = static_cast<double>(pointsH) / drawableH_;
  // Top-left origin in points: the box's top is drawableH - (boxY + boxH) from the top.
  boxPoints_ = {static_cast<float>(boxX_ * toPointsX), static_cast<float>((drawableH_ - boxY_ - boxH_) * toPointsY),
                static_cast<float>(boxW_ * toPointsX), static_cast<float>(boxH_ * toPointsY)};
  // Only a change of box size costs a new screen. MakeScreen can return null, which Present and
  // ReadBack check for.
  if (!screen_ || screen_->width() != boxW_ || screen_->height() != boxH_) screen_ = renderer_->MakeScreen(boxW_, boxH_);
  // A new screen holds no picture and a resized window no bars, so the next Present must draw
  // everything.
  dirty_ = true;
}

engine::Vector2 DesktopWindow::ToScreen(int x, int y) const {
  // The half takes the middle of the window point: in a box 540 points wide at x = 0, for a screen
  // 1080 wide, x = 269 becomes 539. Nothing is clamped, so a pointer over the bars gives a point
  // off the screen.
  const float u = boxPoints_.width > 0 ? (static_cast<float>(x) + 0.5f - boxPoints_.x) / boxPoints_.width : 0;
  const float v = boxPoints_.height > 0 ? (static_cast<float>(y) + 0.5f - boxPoints_.y) / boxPoints_.height : 0;
  // Screen points have their origin at the bottom left.
  return {u * static_cast<float>(options_.screenWidth), (1 - v) * static_cast<float>(options_.screenHeight)};
}

void DesktopWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void DesktopWindow::Handle(const SDL_Event& event) {
  using engine::Input;
  switch (event.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT:
      // SDL has one queue for all windows, so another window's events can arrive here.
      if (event.window.windowID != windowId()) break;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
        Layout();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN: {
      // A second press before the release is ignored, so touch 0 never begins twice.
      if (event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
      const engine::Vector2 p = ToScreen(event.button.x, event.button.y);
      mouseDown_ = true;
      pressPoint_ = p;
      // Ctrl is read at the press only. pinching_ then holds until the release, so touch 1 gets
      // its end even if the key is let go during the drag.
      pinching_ = (SDL_GetModState() & KMOD_CTRL) != 0;
      Input::InjectMouseMove(p);
      Input::InjectTouchBegan(kMouseFinger, p);
      // The press point is its own mirror image, so both fingers begin together and part as the
      // pointer moves.
      if (pinching_) Input::InjectTouchBegan(kMirrorFinger, p);
      break;
    }
    case SDL_MOUSEMOTION: {
      const engine::Vector2 p = ToScreen(event.motion.x, event.motion.y);
      Input::InjectMouseMove(p);
      // Without the button held the pointer only hovers: the mouse moves but no touch does.
      if (!mouseDown_) break;
      Input::InjectTouchMoved(kMouseFinger, p);
      if (pinching_) Input::InjectTouchMoved(kMirrorFinger, Mirrored(p, pressPoint_));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      const engine::Vector2 p = ToScreen(event.button.x, event.button.y);
      mouseDown_ = false;
      Input::InjectTouchEnded(kMouseFinger, p);
      if (pinching_) Input::InjectTouchEnded(kMirrorFinger, Mirrored(p, pressPoint_));
      pinching_ = false;
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL negates the amounts of a flipped wheel; this turns them back.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      Input::InjectMouseScroll({flip * static_cast<float>(event.wheel.x), flip * static_cast<float>(event.wheel.y)});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      // Backspace brings no SDL_TEXTINPUT event, so it is passed on as text here. Key repeats
      // count for it, while the injected keys below leave them out.
      if (down && event.key.keysym.sym == SDLK_BACKSPACE) Input::InjectText("\b");
      if (auto key = KeyOf(event.key.keysym.sym); key && !event.key.repeat) Input::InjectKey(*key, down);
      break;
    }
    case SDL_TEXTINPUT: Input::InjectText(event.text.text); break;  // committed text; compositions are not shown
    default: break;
  }
}

bool DesktopWindow::Present(bool force) {
  if (!screen_) return false;
  const int w = screen_->width(), h = screen_->height();
  // Reusing the older list keeps its storage from frame to frame.
  std::vector<DrawnPiece>& now = spare_;
  now.clear();
  DrawingRecorder recorder(w, h, &now);
  // Records at the screen's own size, so the boxes are in the pixels LimitTo expects. When
  // something changed, DrawFrame runs the same drawing again for real.
  engine::Snapshot::Draw(recorder);
  const PixelBox damage = force || dirty_ ? PixelBox{0, 0, w, h} : Damage(shown_, now, w, h);
  // Swapped before the early return: digests can differ while their boxes are empty, and the next
  // frame should be compared with the newest list.
  std::swap(shown_, spare_);
  if (damage.empty()) return false;
  SDL_GL_MakeCurrent(window_, context_);  // another window's may be current
  screen_->LimitTo(damage.x0, damage.y0, damage.x1, damage.y1);
  renderer_->DrawFrame(*screen_);
  // The back buffer holds nothing certain after a swap: the whole picture
  // goes to it each time.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_->framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableW_, drawableH_);
  // The scissor would cut both the clear of the bars and the blit.
  glDisable(GL_SCISSOR_TEST);
  if (boxW_ != drawableW_ || boxH_ != drawableH_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // the letterbox's bars
  }
  // Source and destination have the same size, so this copies pixel for pixel.
  glBlitFramebuffer(0, 0, boxW_, boxH_, boxX_, boxY_, boxX_ + boxW_, boxY_ + boxH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  SDL_GL_SwapWindow(window_);
  dirty_ = false;
  ++framesDrawn_;
  return true;
}

std::shared_ptr<engine::Texture> DesktopWindow::ReadBack() {
  if (!screen_) return nullptr;
  // Forced when no frame has been drawn yet, as the screen then holds no picture to read.
  Present(framesDrawn_ == 0);  // what changed since the last frame shows too
  // Present returns before making the context current when nothing changed, so it is done here as
  // well.
  SDL_GL_MakeCurrent(window_, context_);
  return screen_->ReadBack();
}

}  // namespace window
