/*
 * Creates keyboards that carry an edit's text and options, and records how that edit ended.
 */
#include "engine/ui/controls/screen_keyboard.h"

namespace engine {

std::shared_ptr<ScreenKeyboard> ScreenKeyboard::Open(std::string_view text, Type type, bool multiLine, bool secure) {
  auto keyboard = std::make_shared<ScreenKeyboard>();
  keyboard->name = "ScreenKeyboard";
  keyboard->text = std::string(text);
  keyboard->type = type;
  keyboard->multiLine = multiLine;
  keyboard->secure = secure;
  return keyboard;
}

void ScreenKeyboard::Close(Status how) {
  // The first outcome stands: Close(Done) followed by Close(Canceled) leaves Done.
  if (status_ != Status::Visible || how == Status::Visible) return;
  status_ = how;
}

}  // namespace engine
