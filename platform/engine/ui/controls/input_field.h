#pragma once
// A text entry. Selecting the field (a click on it) starts an edit and
// opens its ScreenKeyboard; while it is selected, what the player types
// each frame goes in at the caret: "\b" deletes the character before the
// caret, "\n" ends a single-line edit (a multi-line field takes it as a
// line break) and gives up the selection; losing the selection ends the
// edit too. Ending an edit fires onEndEdit with the text; the closed
// keyboard stays readable as keyboard() while its listeners run. Cancel
// (the escape key) ends the edit with the text it started with, the
// keyboard closed as Canceled.
//
// Each typed character passes the content type's rule (content_type.h);
// what the rule lets through goes to every validator, in the order they
// were added, and the last one's result decides: the character to insert,
// or 0 to refuse it (earlier results are not passed on). Every inserted or deleted
// character fires onValueChanged with the new text. characterLimit counts
// UTF-8 code points (0 or less: no limit).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event.h"
#include "engine/ui/controls/content_type.h"
#include "engine/ui/controls/control.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {

class Graphic;
class ScreenKeyboard;
class Text;

class InputField : public Control, public UpdateSelectedHandler, public SubmitHandler, public CancelHandler {
  APPCRADLE_OBJECT(InputField, Control)

 public:
  // (text before the character, caret in code points, character) -> the
  // character to insert, or 0 to refuse it.
  using Validator = std::function<char32_t(const std::string& text, int caret, char32_t added)>;
  using ValidatorId = uint64_t;

  Ref<Text> textComponent;
  // Shown instead of the text while the text is empty.
  Ref<Graphic> placeholder;
  int characterLimit = 0;
  bool multiLine = false;
  bool readOnly = false;
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);

  const std::string& text() const { return text_; }
  // Cut to characterLimit; onValueChanged fires when the text changes.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);
  // What textComponent shows: the text, or one "*" per character when masked.
  std::string displayText() const;

  // In code points, 0..length.
  int caretPosition() const { return caret_; }
  void SetCaretPosition(int position);

  ValidatorId AddValidator(Validator fn);
  void RemoveValidator(ValidatorId id);
  void ClearValidators() { validators_.clear(); }
  int validatorCount() const { return static_cast<int>(validators_.size()); }

  bool isFocused() const { return editing_; }
  // The keyboard of the current or last edit (null before the first).
  ScreenKeyboard* keyboard() const { return keyboard_.get(); }

  // Starts an edit (caret at the end, keyboard open) when the field accepts
  // input; nothing when it is already editing.
  void ActivateInputField();
  // Ends the edit: closes the keyboard (Done, or LostFocus when
  // `lostFocus`) and fires onEndEdit. Nothing when not editing.
  void DeactivateInputField(bool lostFocus = false);
  // Ends the edit as a cancel does (nothing when not editing).
  void CancelInputField();

  // Typed characters as the player would type them, through the rules and
  // validators, at the caret ("\b" and "\n" as above, except that "\n"
  // cannot give up a selection here). True when the field took the input:
  // accepting input and not read-only; an edit starts if none was running.
  bool Type(std::string_view characters);
  // Ends the edit as losing focus would. True when one was running.
  bool EndEdit();

  void OnSelect(UiEvent& event) override;
  void OnDeselect(UiEvent& event) override;
  void OnUpdateSelected(UiEvent& event) override;
  void OnSubmit(UiEvent& event) override;
  void OnCancel(UiEvent& event) override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class Typed { Going, Ended, Gone };
  // Feeds the characters; Ended when "\n" ended the edit, Gone when a
  // listener destroyed the field.
  Typed Feed(std::string_view characters);
  char32_t ValidateCharacter(char32_t c);
  // False when nothing changed.
  bool Assign(std::string_view value);
  void UpdateLabel();
  size_t length() const;

  std::string text_;
  int caret_ = 0;
  ContentType contentType_ = ContentType::Standard;
  std::vector<std::pair<ValidatorId, Validator>> validators_;
  ValidatorId nextValidator_ = 1;
  bool editing_ = false;
  std::string textAtStart_;  // of the running edit, for a cancel
  std::shared_ptr<ScreenKeyboard> keyboard_;
};

}  // namespace engine
