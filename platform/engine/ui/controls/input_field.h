#pragma once
// A single-line text entry. Setting the text fires onValueChanged when it
// changes; ending an edit fires onEndEdit. The text shows in
// `textComponent` when one is set.
//
// Without a keyboard, a user's editing is Type (characters typed or pasted
// in one go) followed by EndEdit (the field loses focus); both do nothing
// unless the field accepts input.
#include <string>
#include <string_view>

#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Text;

class InputField : public Control {
  APPCRADLE_OBJECT(InputField, Control)

 public:
  Ref<Text> textComponent;
  // Most characters (UTF-8 code points) the text may hold; 0 or less: no limit.
  int characterLimit = 0;
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // Cut to characterLimit; onValueChanged fires when the text changes.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);

  // Appends what fits under characterLimit; one onValueChanged when the
  // text changed. True when the field took the input.
  bool Type(std::string_view characters);
  // Invokes onEndEdit with the text. True when the field took the input.
  bool EndEdit();

  void OnEnable() override {
    Control::OnEnable();
    UpdateLabel();
  }

 private:
  // False when nothing changed.
  bool Assign(std::string_view value);
  void UpdateLabel();
  std::string text_;
};

}  // namespace engine
