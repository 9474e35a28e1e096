/*
 * Parses the tab-separated emoji list into two maps, token to atlas cell and emoji characters to
 * token, and builds the hash slots that Find probes. Shared() creates one table on demand and
 * fills it through Read, which checks a whole line before storing any of it. The slots point at
 * the map's own entries, so a new entry stays invisible to Find until IndexSlots has run; Read
 * runs it on the way out.
 */
#include "shell/ui/text/emoji_table.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/log.h"

namespace shell {
namespace {

constexpr std::string_view kResource = "emoji";

std::unique_ptr<EmojiTable>& SharedSlot() {
  static std::unique_ptr<EmojiTable> table;
  return table;
}

// The parts are views into `s`, which must outlive them. Empty parts are kept: "a--b" split at '-'
// gives "a", "" and "b", and an empty `s` gives one empty part.
std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == at) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "1F1FA-1F1F8" -> its UTF-16 units; false when a part is no code point.
bool CodePoints(std::string_view column, std::u16string& out, std::string_view* bad) {
  for (std::string_view part : Split(column, '-')) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
    // from_chars stops quietly at the first character that is no hex digit: "1F6G" yields 1F6 with
    // `end` at the "G", so `end` is checked too. Surrogate values are refused because AppendUtf16
    // would store them as half a pair.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      *bad = part;
      return false;
    }
    AppendUtf16(static_cast<char32_t>(value), out);
  }
  return true;
}

bool Number(std::string_view column, float& out) {
  column = Trimmed(column);
  const auto [end, ec] = std::from_chars(column.data(), column.data() + column.size(), out);
  // from_chars also accepts "inf" and "nan", hence the finite check.
  return !column.empty() && ec == std::errc() && end == column.data() + column.size() && std::isfinite(out);
}

}  // namespace

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c > 0x10FFFF) c = 0xFFFD;  // beyond Unicode: no UTF-16 form
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    // U+1F1FA less 0x10000 is 0xF1FA: the upper bits 0x3C give D83C, the lower ten bits 0x1FA give
    // DDFA.
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

const EmojiTable& EmojiTable::Shared() {
  auto& table = SharedSlot();
  if (table) return *table;
  // Stored before loading, so a missing resource leaves an empty table in place and later calls
  // return at the check above instead of logging again.
  table = std::make_unique<EmojiTable>();
  auto resource = engine::BuiltinResources::Load<engine::TextResource>(kResource);
  if (!resource) {
    engine::Log::Error("Emoji table: no built-in resource \"emoji\"");
    return *table;
  }
  std::string error;
  if (!table->Read(resource->text(), kResource, &error)) engine::Log::Error(error);
  return *table;
}

// Destroys the table, so references taken from Shared() earlier dangle.
void EmojiTable::ForgetShared() { SharedSlot().reset(); }

void EmojiTable::IndexSlots() {
  // The size stays a power of two so that `size - 1` works as a mask: 9 entries need 18 slots and
  // get 32. The free half guarantees that a probe for an unknown token reaches a null slot and
  // ends.
  size_t size = 16;
  while (size < index_.size() * 2) size *= 2;
  slots_.assign(size, nullptr);
  for (const auto& entry : index_) {
    // Hash, mask and step must match those in Find, or stored tokens are not found.
    size_t i = StringHash{}(std::string_view(entry.first)) & (size - 1);
    while (slots_[i]) i = (i + 1) & (size - 1);
    slots_[i] = &entry;
  }
}

bool EmojiTable::Read(std::string_view text, std::string_view source, std::string* error) {
  struct Reindex {
    EmojiTable& table;
    // A destructor, so that each return below, failures included, leaves the slots matching the
    // map.
    ~Reindex() { table.IndexSlots(); }
  } reindex{*this};
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error)
      *error = "Emoji table \"" + engine::Log::Value(source) + "\" line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  // With CR LF endings the split is at the CR, and the LF left at the front of the next piece is
  // dropped below.
  const char splitAt = text.find('\r') != std::string_view::npos ? '\r' : '\n';
  std::string line;
  for (std::string_view raw : Split(text, splitAt)) {
    ++lineNumber;
    if (lineNumber == 1) continue;  // the header
    line.clear();
    for (char c : raw)
      if (c != '\n') line.push_back(c);
    if (line.find('\t') == std::string::npos) continue;
    const std::vector<std::string_view> columns = Split(line, '\t');
    if (columns.size() < 6) return fail("fewer than six columns");
    std::u16string characters;
    std::string_view bad;
    if (!CodePoints(columns[0], characters, &bad))
      return fail("\"" + engine::Log::Value(bad) + "\" is not a hexadecimal code point");
    EmojiInfo info;
    static const char* const kNames[] = {"x", "y", "size"};
    float* const values[] = {&info.x, &info.y, &info.size};
    for (int k = 0; k < 3; ++k)
      if (!Number(columns[static_cast<size_t>(3 + k)], *values[k]))
        return fail(std::string(kNames[k]) + " \"" + engine::Log::Value(columns[static_cast<size_t>(3 + k)]) +
                    "\" is not a number");
    const std::string token(columns[1]);
    // Both duplicate checks come before either insertion, so a refused line leaves no entry in
    // just one map.
    if (index_.count(token)) return fail("the token " + engine::Log::Value(token) + " is listed twice");
    if (names_.count(characters)) return fail("the emoji " + engine::Log::Value(columns[0]) + " is listed twice");
    index_.emplace(token, info);
    names_.emplace(std::move(characters), token);
  }
  return true;
}

}  // namespace shell
