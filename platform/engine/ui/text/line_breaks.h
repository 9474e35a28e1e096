#pragma once
// Where a line may break, by the Unicode line breaking algorithm (UAX #14,
// ICU's line break iterator): no-break spaces hold their neighbours together,
// closing punctuation never starts a line, CJK breaks between characters.
// Asked only where a line overflows, so a text costs little more than its
// conversion:
//
//   LineBreaks breaks;
//   breaks.SetText(markup.chars);
//   int at = breaks.LastOpportunity(lineBegin, overflowing);   // -1: none
#include <cstdint>
#include <vector>

#include "engine/ui/text/rich_text_markup.h"

namespace engine {

class LineBreaks {
 public:
  LineBreaks();
  ~LineBreaks();
  LineBreaks(const LineBreaks&) = delete;
  LineBreaks& operator=(const LineBreaks&) = delete;

  // The characters of a laid out text; a space tag reads as a space.
  void SetText(const std::vector<StyledChar>& chars);
  // The last character c with begin < c <= at before which a line may
  // break; -1 when there is none.
  int LastOpportunity(int begin, int at);

 private:
  void Attach();
  std::vector<uint16_t> utf16_;
  std::vector<uint32_t> charAt_;    // UTF-16 offset -> character index (one past the end too)
  std::vector<uint32_t> offsetOf_;  // character index -> UTF-16 offset
  std::vector<char32_t> plain_;     // when ICU is missing
  uint64_t version_ = 0;
};

}  // namespace engine
