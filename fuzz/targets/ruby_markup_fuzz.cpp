// The scanners and markup of localized texts: placeholders, ruby groups and
// the ruby conversion. Every view found lies inside the text and has the
// shape its pattern says.
#include "engine/replace_all.h"
#include "shell/i18n/localization_markup.h"
#include "support/fuzz_support.h"

namespace {
// Compares addresses, not contents: a view with equal text in another buffer fails, while an empty
// view at the very end of the text passes.
bool Inside(std::string_view part, std::string_view text) {
  return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Returning -1 keeps the input out of libFuzzer's corpus.
  if (size > 16384) return -1;
  const std::string_view text = fuzz::Text(data, size);

  for (std::string_view p : shell::FindPlaceholders(text))
    if (!Inside(p, text) || p.size() < 2 || p.front() != '{' || p.back() != '}')
      fuzz::Fail("a placeholder is not a braced part of the text");
  for (const shell::RubyGroup& g : shell::FindRubyGroups(text)) {
    if (!Inside(g.whole, text) || !Inside(g.annotation, g.whole) || !Inside(g.base, g.whole))
      fuzz::Fail("a ruby group is not a part of the text");
    if (g.annotation.empty() || g.base.empty() || g.base.find('<') != std::string_view::npos)
      fuzz::Fail("a ruby group has an empty or tagged part");
    (void)shell::RubyMarkup(g.annotation, g.base);
  }
  const std::string replaced = shell::ReplaceRubyString(text);
  // The closing tag alone decides: without it no ruby group is complete, so the conversion must
  // hand back the same bytes.
  if (text.find("</ruby>") == std::string_view::npos && replaced != text) fuzz::Fail("a text without ruby changed");
  // Each character takes at least one byte, so the byte count is the upper bound.
  if (shell::CountCharacters(text) > size) fuzz::Fail("more characters than bytes");
  const auto [head, rest] = fuzz::SplitAtNul(text);
  // An empty head would be an empty search string, so it is left out.
  if (!head.empty()) (void)engine::ReplaceAll(rest, head, "<b>");
  fuzz::CheckLogLines();
  return 0;
}
