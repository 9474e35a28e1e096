/*
 * Holds a UTF-8 text with a caret counted in code points, and runs edits on it from activation to
 * a normal end, a loss of focus or a cancel. Typed characters pass through `Feed`, which applies
 * the rules and validators; text set from code goes through `Assign`, which applies only the
 * character limit. Both end in `UpdateLabel`, which keeps the label, placeholder and active
 * keyboard in step. Validators and listeners may destroy the field, so code that goes on after
 * calling them holds a Ref to itself and checks it.
 */
#include "engine/ui/controls/input_field.h"

#include <algorithm>

#include "engine/ui/controls/screen_keyboard.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/text.h"
#include "engine/utf8.h"

namespace engine {

namespace {

// The first `limit` code points of a UTF-8 text (all of it when limit <= 0).
std::string_view CutToCharacters(std::string_view s, int limit) {
  if (limit <= 0) return s;
  return s.substr(0, utf8::OffsetOf(s, static_cast<size_t>(limit)));
}

ScreenKeyboard::Type KeyboardFor(ContentType type) {
  switch (type) {
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber: return ScreenKeyboard::Type::NumberPad;
    case ContentType::Pin: return ScreenKeyboard::Type::Pin;
    case ContentType::EmailAddress: return ScreenKeyboard::Type::EmailAddress;
    default: return ScreenKeyboard::Type::Default;
  }
}

}  // namespace

size_t InputField::length() const { return utf8::CountCodePoints(text_); }

void InputField::SetContentType(ContentType type) {
  if (type == contentType_) return;
  contentType_ = type;
  UpdateLabel();
}

// The cut comes before the comparison: with a limit of 3 and the text "abc", assigning "abcd"
// changes nothing and fires nothing. A caret beyond the new end is pulled back to it.
bool InputField::Assign(std::string_view value) {
  value = CutToCharacters(value, characterLimit);
  if (value == text_) return false;
  text_ = std::string(value);
  caret_ = std::min(caret_, static_cast<int>(length()));
  UpdateLabel();
  return true;
}

void InputField::SetText(std::string_view value) {
  if (Assign(value)) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view value) { Assign(value); }

void InputField::SetCaretPosition(int position) { caret_ = std::clamp(position, 0, static_cast<int>(length())); }

// Masking counts code points, so a two-byte "é" shows as one star.
std::string InputField::displayText() const {
  if (!ContentRules::Masked(contentType_)) return text_;
  return std::string(length(), '*');
}

// Ids start at 1 and are not reused, which leaves 0 free to mean that an empty function was turned
// down.
InputField::ValidatorId InputField::AddValidator(Validator fn) {
  if (!fn) return 0;
  validators_.emplace_back(nextValidator_, std::move(fn));
  return nextValidator_++;
}

void InputField::RemoveValidator(ValidatorId id) {
  std::erase_if(validators_, [id](const auto& v) { return v.first == id; });
}

char32_t InputField::ValidateCharacter(char32_t c) {
  c = ContentRules::Validate(contentType_, text_, static_cast<size_t>(caret_), c);
  if (c == 0 || validators_.empty()) return c;
  // A validator may add or remove validators, or destroy the field: run
  // over a copy and stop once the field is gone.
  const auto chain = validators_;
  // Copied so that every validator sees the same text, even if an earlier one changes the field.
  const std::string before = text_;
  Ref<InputField> self(this);
  char32_t result = c;
  for (const auto& [id, fn] : chain) {
    result = fn(before, caret_, c);
    if (!self.Get()) return 0;
  }
  return result;
}

// Handles one code point per turn; `utf8::Next` moves `pos` on, so a `continue` cannot stall the
// loop. Label and listeners are brought up to date after each change, not once at the end.
InputField::Typed InputField::Feed(std::string_view characters) {
  Ref<InputField> self(this);
  for (size_t pos = 0; pos < characters.size();) {
    const char32_t typed = utf8::Next(characters, pos);
    if (typed == U'\b') {
      if (caret_ == 0) continue;
      // Turns caret positions into byte offsets. In "aé" with the caret at 2 the range is bytes 1
      // to 3, so the whole character goes.
      const size_t from = utf8::OffsetOf(text_, static_cast<size_t>(caret_ - 1));
      const size_t to = utf8::OffsetOf(text_, static_cast<size_t>(caret_));
      text_.erase(from, to - from);
      --caret_;
    } else if ((typed == U'\n' || typed == U'\r') && !multiLine) {
      // Whatever follows the line break in `characters` is dropped.
      return Typed::Ended;
    } else {
      // Skips only this character; a later "\b" in the same input can still make room.
      if (characterLimit > 0 && length() >= static_cast<size_t>(characterLimit)) continue;
      // In a multi-line field "\r" is stored as "\n", and line breaks bypass the content rule and
      // the validators.
      const char32_t c = typed == U'\n' || typed == U'\r' ? U'\n' : ValidateCharacter(typed);
      if (!self.Get()) return Typed::Gone;
      if (c == 0) continue;
      std::string encoded;
      utf8::Append(c, encoded);
      text_.insert(utf8::OffsetOf(text_, static_cast<size_t>(caret_)), encoded);
      ++caret_;
    }
    UpdateLabel();
    onValueChanged.Invoke(text_);
    if (!self.Get()) return Typed::Gone;
  }
  return Typed::Going;
}

// `readOnly` is not tested here: a read-only field can be focused, but `Type` and
// `OnUpdateSelected` keep input from reaching it.
void InputField::ActivateInputField() {
  if (editing_ || !AcceptsInput()) return;
  editing_ = true;
  textAtStart_ = text_;
  caret_ = static_cast<int>(length());
  keyboard_ = ScreenKeyboard::Open(text_, KeyboardFor(contentType_), multiLine, ContentRules::Masked(contentType_));
}

void InputField::DeactivateInputField(bool lostFocus) {
  if (!editing_) return;
  // Cleared before anything is called, so a listener that ends the edit again returns at once and
  // `onEndEdit` fires once.
  editing_ = false;
  if (keyboard_) {
    keyboard_->text = text_;
    keyboard_->Close(lostFocus ? ScreenKeyboard::Status::LostFocus : ScreenKeyboard::Status::Done);
  }
  onEndEdit.Invoke(text_);
}

// Starting an edit moves the caret to the end, while a running edit keeps its caret. True means
// the input was taken, even if the rules refused every character.
bool InputField::Type(std::string_view characters) {
  if (!AcceptsInput() || readOnly) return false;
  ActivateInputField();
  if (Feed(characters) == Typed::Ended) DeactivateInputField();
  return true;
}

bool InputField::EndEdit() {
  if (!editing_) return false;
  DeactivateInputField(true);
  return true;
}

void InputField::OnSelect(UiEvent& event) {
  Control::OnSelect(event);
  ActivateInputField();
}

void InputField::OnDeselect(UiEvent& event) {
  Control::OnDeselect(event);
  DeactivateInputField(true);
}

void InputField::OnUpdateSelected(UiEvent& event) {
  if (!editing_) return;
  const std::string typed = Input::inputString();
  if (typed.empty() || readOnly || !AcceptsInput()) {
    event.Use();
    return;
  }
  Ref<InputField> self(this);
  const Typed result = Feed(typed);
  // The field is gone, so nothing of it may be touched from here on.
  if (result == Typed::Gone) return;
  event.Use();
  if (result == Typed::Ended) {
    DeactivateInputField();
    // The deselect that follows finds the edit over already.
    if (self.Get() && event.eventSystem && event.eventSystem->selected() == sceneObject())
      event.eventSystem->SetSelected(nullptr);
  }
}

void InputField::OnSubmit(UiEvent&) { ActivateInputField(); }

void InputField::CancelInputField() {
  if (!editing_) return;
  Ref<InputField> self(this);
  // Closed first, so that the restoring change and the end both see it.
  if (keyboard_) keyboard_->Close(ScreenKeyboard::Status::Canceled);
  SetText(textAtStart_);
  // A listener of the restored text may have destroyed the field or ended the edit itself; then
  // `onEndEdit` must not fire from here.
  if (!self.Get() || !editing_) return;
  editing_ = false;
  // `UpdateLabel` writes only to an active keyboard, so the restored text is handed to the closed
  // one here.
  if (keyboard_) keyboard_->text = text_;
  onEndEdit.Invoke(text_);
}

void InputField::OnCancel(UiEvent& event) {
  if (!editing_) return;
  Ref<InputField> self(this);
  CancelInputField();
  if (self.Get() && event.eventSystem && event.eventSystem->selected() == sceneObject())
    event.eventSystem->SetSelected(nullptr);
}

void InputField::OnEnable() {
  Control::OnEnable();
  UpdateLabel();
}

// Ending the edit runs `onEndEdit` listeners, so the base class is called only if the field
// survived them.
void InputField::OnDisable() {
  Ref<InputField> self(this);
  DeactivateInputField(true);
  if (self.Get()) Control::OnDisable();
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.Get()) label->SetText(displayText());
  if (keyboard_ && keyboard_->active()) keyboard_->text = text_;
  if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text_.empty());
}

}  // namespace engine
