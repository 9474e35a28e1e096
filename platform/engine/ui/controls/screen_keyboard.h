#pragma once
// The on-screen keyboard an input field opens while it is edited. Headless
// there is nothing to show: the keyboard carries the text being edited
// and how the edit ended, for whoever handles the end of the edit.
#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"

namespace engine {

class ScreenKeyboard : public Object {
  APPCRADLE_OBJECT(ScreenKeyboard, Object)

 public:
  enum class Type { Default, NumberPad, EmailAddress, Pin };
  enum class Status { Visible, Done, Canceled, LostFocus };

  // A keyboard shown for `text`. Open keyboards are not tracked: the field
  // that opened one keeps it.
  static std::shared_ptr<ScreenKeyboard> Open(std::string_view text, Type type = Type::Default, bool multiLine = false,
                                              bool secure = false);

  std::string text;
  Type type = Type::Default;
  bool multiLine = false;
  bool secure = false;  // the text is shown masked

  bool active() const { return status_ == Status::Visible; }
  Status status() const { return status_; }
  bool done() const { return status_ == Status::Done; }
  bool wasCanceled() const { return status_ == Status::Canceled; }
  // Closes it with the given outcome (a closed keyboard stays closed).
  void Close(Status how);

 private:
  Status status_ = Status::Visible;
};

}  // namespace engine
