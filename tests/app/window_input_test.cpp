// The window's events as the engine's input: mouse, wheel, keys, typed text
// and the Ctrl-drag pinch, pushed to the window's event queue as the window
// system would deliver them and taken by the next frame.
#include <SDL2/SDL.h>

#include "engine/ui/events/input.h"
#include "window_fixture.h"

namespace {

class WindowInputTest : public testsupport::WindowTest {
 protected:
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window->windowId();
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.windowID = window->windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x, e.button.y = y;
    }
    Push(e);
  }
  // The window's events, then a frame.
  void Frame() {
    window->PumpEvents();
    Step();
  }
  const engine::Touch* Finger(int id) {
    for (int i = 0; i < engine::Input::touchCount(); ++i)
      if (engine::Input::GetTouch(i).fingerId == id) {
        touch_ = engine::Input::GetTouch(i);
        return &touch_;
      }
    return nullptr;
  }
  engine::Touch touch_;
};

// Window points run down from the top left; screen points up from the bottom left.
constexpr float kTop = 1080;

}  // namespace

TEST_F(WindowInputTest, TheMouseIsTheFirstFinger) {
  OpenWindow();
  if (!window) return;
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Frame();
  const engine::Touch* down = Finger(0);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->phase, engine::TouchStage::Began);
  EXPECT_FLOAT_EQ(down->position.x, 100.5f);
  EXPECT_FLOAT_EQ(down->position.y, kTop - 200.5f);
  Mouse(SDL_MOUSEMOTION, 150, 200);
  Frame();
  ASSERT_TRUE(Finger(0));
  EXPECT_EQ(Finger(0)->phase, engine::TouchStage::Moved);
  EXPECT_FLOAT_EQ(Finger(0)->position.x, 150.5f);
  Mouse(SDL_MOUSEBUTTONUP, 150, 200);
  Frame();
  ASSERT_TRUE(Finger(0));
  EXPECT_EQ(Finger(0)->phase, engine::TouchStage::Ended);
  Frame();
  EXPECT_EQ(engine::Input::touchCount(), 0);
  // A second quick tap at the same place counts up.
  Mouse(SDL_MOUSEBUTTONDOWN, 150, 200);
  Frame();
  ASSERT_TRUE(Finger(0));
  EXPECT_EQ(Finger(0)->tapCount, 2);
}

TEST_F(WindowInputTest, CtrlDragPinchesWithAFingerMirroredAboutThePress) {
  OpenWindow();
  if (!window) return;
  SDL_SetModState(KMOD_LCTRL);
  Mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
  Frame();
  SDL_SetModState(KMOD_NONE);  // held at the press is what counts
  Mouse(SDL_MOUSEMOTION, 600, 450);
  Frame();
  ASSERT_TRUE(Finger(0));
  ASSERT_TRUE(Finger(1));
  EXPECT_FLOAT_EQ(Finger(0)->position.x, 600.5f);
  EXPECT_FLOAT_EQ(Finger(1)->position.x, 400.5f);
  EXPECT_FLOAT_EQ(Finger(1)->position.y, kTop - 550.5f);
  Mouse(SDL_MOUSEBUTTONUP, 600, 450);
  Frame();
  ASSERT_TRUE(Finger(1));
  EXPECT_EQ(Finger(1)->phase, engine::TouchStage::Ended);
  // Without Ctrl a drag is one finger.
  Frame();
  Mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
  Frame();
  EXPECT_TRUE(Finger(0));
  EXPECT_FALSE(Finger(1));
}

TEST_F(WindowInputTest, WheelKeysAndTypedText) {
  OpenWindow();
  if (!window) return;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(wheel);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RETURN;
  Push(key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "Ada é", sizeof text.text.text);
  Push(text);
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  Push(back);
  Frame();
  EXPECT_EQ(engine::Input::mouseScrollDelta().y, -2);
  EXPECT_TRUE(engine::Input::GetKeyDown(engine::Key::Return));
  EXPECT_EQ(engine::Input::inputString(), "Ada é\b");
}

TEST_F(WindowInputTest, ClosingTheWindowIsAskedOnce) {
  OpenWindow();
  if (!window) return;
  EXPECT_FALSE(window->closeRequested());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = window->windowId();
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(close);
  window->PumpEvents();
  EXPECT_TRUE(window->closeRequested());
}

// A window of another shape shows the screen letterboxed, and its points
// still land where the screen shows them.
TEST_F(WindowInputTest, ResizedTheScreenIsLetterboxed) {
  OpenWindow();
  if (!window) return;
  SDL_SetWindowSize(window->sdlWindow(), 1000, 1000);
  // The window system answers the resize with events of its own.
  for (int i = 0; i < 200 && window->viewportInWindow().width != 1000; ++i) {
    window->PumpEvents();
    if (window->viewportInWindow().width != 1000) SDL_WaitEventTimeout(nullptr, 10);
  }
  const engine::Rect box = window->viewportInWindow();
  ASSERT_EQ(box.width, 1000);
  EXPECT_EQ(box.height, 563);  // 1000 x 1080 / 1920, rounded
  EXPECT_EQ(box.x, 0);
  EXPECT_NEAR(box.y, (1000 - 563) / 2.0, 0.5);  // centred, to the pixel
  auto picture = window->ReadBack();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 1000);
  EXPECT_EQ(picture->height(), 563);
  // The box's top-left corner is the screen's.
  const engine::Vector2 corner = window->ToScreen(0, static_cast<int>(box.y));
  EXPECT_NEAR(corner.x, 0, 2);
  EXPECT_NEAR(corner.y, 1080, 2);
}
