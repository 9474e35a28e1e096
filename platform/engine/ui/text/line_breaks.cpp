#include "engine/ui/text/line_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include "engine/log.h"

namespace engine {

namespace {

// One iterator (ICU loads its rules when it is made) for every text; it
// reads the text of the last LineBreaks that asked. The main thread only.
struct Shared {
  UBreakIterator* iterator = nullptr;
  const LineBreaks* owner = nullptr;
  uint64_t version = 0;
  uint64_t nextVersion = 1;
  Shared() {
    UErrorCode status = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
      Log::Error(std::string("Text layout: ICU has no line break rules (") + u_errorName(status) +
                 "); lines break after white space only");
      iterator = nullptr;
    }
  }
};

Shared& TheShared() {
  static auto* shared = new Shared();
  return *shared;
}

// Letters and digits of ASCII: the rules never break between two of them
// (AL x AL, AL x NU, NU x AL, NU x NU), so ICU need not be asked there.
bool AsciiAlnum(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); }

}  // namespace

LineBreaks::LineBreaks() = default;

LineBreaks::~LineBreaks() {
  Shared& s = TheShared();
  if (s.owner == this) s.owner = nullptr;
}

void LineBreaks::SetText(const std::vector<StyledChar>& chars) {
  Shared& s = TheShared();
  version_ = s.nextVersion++;
  utf16_.clear();
  charAt_.clear();
  offsetOf_.clear();
  plain_.clear();
  for (const StyledChar& c : chars) plain_.push_back(c.codepoint);
  if (!s.iterator) return;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i].codepoint;
    if (c == kSpaceTagChar) c = U' ';
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    offsetOf_.push_back(static_cast<uint32_t>(utf16_.size()));
    if (c > 0xFFFF) {
      utf16_.push_back(static_cast<uint16_t>(U16_LEAD(c)));
      utf16_.push_back(static_cast<uint16_t>(U16_TRAIL(c)));
      charAt_.push_back(static_cast<uint32_t>(i));
      charAt_.push_back(static_cast<uint32_t>(i));
    } else {
      utf16_.push_back(static_cast<uint16_t>(c));
      charAt_.push_back(static_cast<uint32_t>(i));
    }
  }
  charAt_.push_back(static_cast<uint32_t>(chars.size()));
}

void LineBreaks::Attach() {
  Shared& s = TheShared();
  if (s.owner == this && s.version == version_) return;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(s.iterator, reinterpret_cast<const UChar*>(utf16_.data()), static_cast<int32_t>(utf16_.size()), &status);
  s.owner = this;
  s.version = version_;
}

int LineBreaks::LastOpportunity(int begin, int at) {
  Shared& s = TheShared();
  if (at <= begin) return -1;
  if (!s.iterator) {
    for (int i = at; i > begin; --i)
      if (IsWhiteSpace(plain_[static_cast<size_t>(i - 1)]) && !IsWhiteSpace(plain_[static_cast<size_t>(i)])) return i;
    return -1;
  }
  if (static_cast<size_t>(at) >= offsetOf_.size()) return -1;
  Attach();
  for (int c = at; c > begin; --c) {
    const char32_t here = plain_[static_cast<size_t>(c)], before = plain_[static_cast<size_t>(c - 1)];
    if (AsciiAlnum(before) && AsciiAlnum(here)) continue;
    // A word after spaces starts a line unless an opening bracket holds it
    // (OP SP* x); the common case, answered without ICU.
    if (before == U' ' && AsciiAlnum(here)) {
      int k = c - 1;
      while (k > 0 && plain_[static_cast<size_t>(k)] == U' ') --k;
      const char32_t held = plain_[static_cast<size_t>(k)];
      if (held != U' ' && held < 0x80 && held != U'(' && held != U'[' && held != U'{') return c;
    }
    if (ubrk_isBoundary(s.iterator, static_cast<int32_t>(offsetOf_[static_cast<size_t>(c)]))) return c;
  }
  return -1;
}

}  // namespace engine
