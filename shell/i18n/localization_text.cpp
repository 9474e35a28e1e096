/*
 * Looks up the design-time key at Start and writes the result to the Text component on the same
 * object, turning typed line-break marks into real ones.
 */
#include "shell/i18n/localization_text.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/text/text.h"

namespace shell {

std::string WithLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The bounds test keeps a backslash at the very end as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void LocalizationText::Start() {
  // Converted before the lookup, so the table's key must hold real line breaks.
  if (!key.empty()) SetTextKey(WithLineBreaks(key));
}

void LocalizationText::ShowLocalizedText(std::string value) {
  engine::Text* label = GetComponent<engine::Text>();
  if (!label) {
    engine::Log::Error("LocalizationText on '" + sceneObject()->name + "': no Text to show the text in");
    return;
  }
  if (label->text() == value) return;
  label->SetText(WithLineBreaks(value));
}

}  // namespace shell
