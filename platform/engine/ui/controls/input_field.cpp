#include "engine/ui/controls/input_field.h"

#include "engine/ui/text/text.h"

namespace engine {

namespace {

// The first `limit` code points of a UTF-8 text (all of it when limit <= 0).
// A stray continuation byte counts as a character of its own, so invalid
// input is cut somewhere rather than never.
std::string_view CutToCharacters(std::string_view s, int limit) {
  if (limit <= 0) return s;
  size_t i = 0;
  for (int n = 0; i < s.size(); ++n) {
    if (n == limit) return s.substr(0, i);
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(s[i - 1]) & 0x80) != 0)
      ++i;
  }
  return s;
}

}  // namespace

bool InputField::Assign(std::string_view value) {
  value = CutToCharacters(value, characterLimit);
  if (value == text_) return false;
  text_ = std::string(value);
  UpdateLabel();
  return true;
}

void InputField::SetText(std::string_view value) {
  if (Assign(value)) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view value) { Assign(value); }

bool InputField::Type(std::string_view characters) {
  if (!AcceptsInput()) return false;
  SetText(text_ + std::string(characters));
  return true;
}

bool InputField::EndEdit() {
  if (!AcceptsInput()) return false;
  onEndEdit.Invoke(text_);
  return true;
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.Get()) label->SetText(text_);
}

}  // namespace engine
