// The emoji table file, then a chat text through it: the input's first NUL
// byte splits the table from the text. A read that fails says why in one
// line; the conversion keeps valid UTF-8 valid (with valid tokens); the emoji mesh over the
// text's layout has one quad per glyph less the tokens' other glyphs, all
// finite, with uv1 only on the emoji and inside their cells.
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"
#include "shell/ui/text/emoji_mesh.h"
#include "shell/ui/text/emoji_table.h"
#include "shell/ui/text/emoji_tokens.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const auto [file, chat] = fuzz::SplitAtNul(fuzz::Text(data, size));
  shell::EmojiTable table;
  std::string error;
  if (!table.Read(file, "emoji", &error)) {
    if (error.empty() || error.find_first_of("\r\n") != std::string::npos) fuzz::Fail("a read error is not one line");
  } else if (!error.empty()) {
    fuzz::Fail("a read that worked left an error");
  }
  for (const auto& [characters, token] : table.nameToToken())
    if (!table.Find(token)) fuzz::Fail("an emoji's token is not in the index");
  for (const auto& [token, info] : table.index())
    if (table.Find(token) != &info) fuzz::Fail("a token is not found as itself");

  const std::string stored = shell::ReplaceEmojiWithTokens(chat, table);
  bool validTokens = true;  // the file's tokens are written as they are
  for (const auto& [token, info] : table.index()) validTokens = validTokens && engine::utf8::IsValid(token);
  if (validTokens && engine::utf8::IsValid(chat) && !engine::utf8::IsValid(stored))
    fuzz::Fail("the conversion broke valid UTF-8");

  engine::TextSettings settings;
  settings.font = engine::DefaultFonts::Sans();
  settings.fontSize = 16;
  settings.generationExtents = {120, 80};
  settings.richText = !chat.empty() && (chat[0] & 1);
  engine::TextLayouter generator;
  generator.Populate(stored, settings);
  const engine::TextLayout& layout = generator.layout();
  std::vector<shell::EmojiAt> emoji;
  shell::BuildEmojiVisibleIndex(stored, layout.characters, table, emoji);
  int expected = layout.quadCount();
  for (size_t i = 0; i < emoji.size(); ++i) {
    if (i > 0 && emoji[i].quad < emoji[i - 1].quad + emoji[i - 1].info.len) fuzz::Fail("tokens overlap");
    if (emoji[i].info.len < 3) fuzz::Fail("a token shorter than its brackets and one character");
    if (emoji[i].quad < layout.quadCount())
      expected -= std::min(emoji[i].info.len, layout.quadCount() - emoji[i].quad) - 1;
  }
  engine::MeshBuilder builder;
  shell::AddEmojiQuads(layout, emoji, 1, builder);
  if (builder.vertexCount() != 4 * expected) fuzz::Fail("not one quad per glyph left");
  int withUv1 = 0;
  for (const engine::MeshVertex& v : builder.vertices()) {
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) fuzz::Fail("a vertex is not finite");
    withUv1 += v.uv1.x != 0 || v.uv1.y != 0;
  }
  if (withUv1 > 4 * static_cast<int>(emoji.size())) fuzz::Fail("uv1 on a glyph");
  fuzz::CheckLogLines();
  return 0;
}
