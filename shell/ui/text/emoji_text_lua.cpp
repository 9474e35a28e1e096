// Script face of EmojiText, made from its description: text (emoji in,
// tokens out) and SetUITextThatHasEmoji.
#include "engine/templates/component_registry.h"
#include "lua/engine_view/described_lua.h"
#include "shell/bindings.h"
#include "shell/ui/text/emoji_text.h"

namespace shell {

void BindEmojiText(lua::State& state) {
  RegisterEmojiText();  // a state may be bound before the shell's start-up registered the types
  lua::BindDescribed(state, EmojiText::kTypeName);
}

}  // namespace shell
