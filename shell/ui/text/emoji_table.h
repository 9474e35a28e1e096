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
#include <string>
#include <string_view>
#include <unordered_map>

namespace shell {

struct EmojiInfo {
  float x = 0;
  float y = 0;
  float size = 0;
  int len = 0;  // token length in characters; 0 in the table
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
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
  const EmojiInfo* Find(std::string_view token) const {
    auto it = index_.find(token);
    return it == index_.end() ? nullptr : &it->second;
  }
  const std::string* TokenFor(std::u16string_view characters) const {
    auto it = names_.find(characters);
    return it == names_.end() ? nullptr : &it->second;
  }

 private:
  Index index_;
  Names names_;
};

}  // namespace shell
