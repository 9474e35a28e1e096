#pragma once
// The emoji table: which emoji characters become which bracketed tokens,
// and where each token's picture sits in the emoji atlas. One table serves
// every EmojiText of the process; it is read from the built-in text
// resource "emoji" on first use and never again, even after a failed read.
//
// The file: lines split at carriage returns when there is one, else at line
// feeds; the first line is a header; lines without a tab are skipped. Tab
// separated columns: code points in hex joined by "-" (1F1FA-1F1F8), the
// token with its brackets ([12]), a column not read, then x, y and size of
// the atlas cell (its lower-left corner; texture coordinates).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shell {

struct EmojiInfo {
  float x = 0;
  float y = 0;
  float size = 0;
  int len = 0;  // token length in characters; 0 in the table
};

// FNV-1a: tokens are a few characters, looked up once per token of every
// mesh build; the general string hash costs more than the rest of the look-up.
struct StringHash {
  using is_transparent = void;
  template <class Char>
  size_t operator()(std::basic_string_view<Char> s) const {
    uint64_t h = 14695981039346656037ull;
    for (Char c : s) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
  size_t operator()(const std::string& s) const { return (*this)(std::string_view(s)); }
  size_t operator()(const std::u16string& s) const { return (*this)(std::u16string_view(s)); }
};

class EmojiTable {
 public:
  // Token (brackets included) -> its cell.
  using Index = std::unordered_map<std::string, EmojiInfo, StringHash, std::equal_to<>>;
  // Emoji characters (UTF-16) -> token.
  using Names = std::unordered_map<std::u16string, std::string, StringHash, std::equal_to<>>;

  // The process's table, read from the resource on the first call. A read
  // that fails logs one error and keeps what it read up to the bad line.
  static const EmojiTable& Shared();
  // Tests only: the next Shared() reads the resource again.
  static void ForgetShared();

  // Adds the lines of `text` (the file format above). False at the first
  // malformed line or duplicate, with `error` naming `source` and the line;
  // what came before stays.
  bool Read(std::string_view text, std::string_view source, std::string* error);

  const Index& index() const { return index_; }
  const Names& nameToToken() const { return names_; }
  // Through an open-addressed table of the index's entries: this runs for
  // every token of every mesh build.
  const EmojiInfo* Find(std::string_view token) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = StringHash{}(token) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Index::value_type* entry = slots_[i];
      if (!entry) return nullptr;
      if (entry->first == token) return &entry->second;
    }
  }
  const std::string* TokenFor(std::u16string_view characters) const {
    auto it = names_.find(characters);
    return it == names_.end() ? nullptr : &it->second;
  }

 private:
  void IndexSlots();

  Index index_;
  Names names_;
  std::vector<const Index::value_type*> slots_;  // a power of two, at most half full
};

// The emoji of the table are keyed by their UTF-16 units.
void AppendUtf16(char32_t c, std::u16string& out);

}  // namespace shell
