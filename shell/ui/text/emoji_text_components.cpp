// The one description of EmojiText: the engine Text's fields and methods
// (its "text" converts emoji through the virtual SetText) and the
// conversion for scripts.
#include "engine/templates/component_registry.h"
#include "engine/ui/text/text.h"
#include "shell/ui/text/emoji_text.h"

namespace shell {

void RegisterEmojiText() {
  engine::RegisterComponent<EmojiText, engine::Text>().Method(
      "SetUITextThatHasEmoji",
      [](EmojiText&, const std::string& input) { return EmojiText::SetUITextThatHasEmoji(input); });
}

}  // namespace shell
