/*
 * Turns the text of a "name|md5" list into entries and screens both the list and the names in it.
 * ListProblem judges the raw text, Lines cuts it, ParseLine checks the shape of one line and
 * Refusal decides whether its name may be written. ParseLine does not consult Refusal, so a caller
 * that writes files needs both. Problems come back as text, and an empty string means there is
 * none.
 */
#include "shell/boot/file_list.h"

#include <cstdint>
#include <cstdio>

#include "engine/paths.h"
#include "engine/time.h"
#include "engine/utf8.h"
#include "shell/boot/content_files.h"
#include "shell/boot/content_journal.h"
#include "shell/net/bridge_project.h"
#include "shell/net/vh_const.h"

namespace shell {
namespace FileList {

namespace {
// A fixed ASCII set: the result does not depend on the locale, and bytes above 0x7f are never
// white space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines in the middle are kept, so an index still matches its line number: "a\r\n\nb"
  // gives "a", "", "b".
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) lf = text.size();
    std::string_view line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = lf + 1;
  }
  return lines;
}

std::optional<FileListEntry> ParseLine(std::string_view line, bool trimName, std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<FileListEntry> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const size_t bar = line.find('|');
  if (bar == std::string_view::npos) return fail("no '|' between name and md5");
  std::string_view md5Field = line.substr(bar + 1);
  // Only the text between the first two bars counts: "n|m|x" yields "m".
  if (size_t next = md5Field.find('|'); next != std::string_view::npos) md5Field = md5Field.substr(0, next);
  FileListEntry entry;
  entry.name = trimName ? Trim(line.substr(0, bar)) : std::string(line.substr(0, bar));
  entry.md5 = Trim(md5Field);
  // Tested on the trimmed name even when trimName is false, so a name of blanks alone fails, while
  // " a" then keeps its blank.
  if (Trim(entry.name).empty()) return fail("empty name");
  if (entry.md5.size() != 32) return fail("the md5 is not 32 hex digits");
  for (char c : entry.md5)
    if (!IsLowerHex(c)) return fail("the md5 is not 32 lower-case hex digits");
  return entry;
}

std::string LineError(std::string_view list, size_t lineNumber, std::string_view why, std::string_view line) {
  constexpr size_t kShown = 120;
  std::string shown;
  // The limit counts input bytes, so a control byte counts as one although it shows as four
  // characters.
  for (size_t i = 0; i < line.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      shown += buf;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (line.size() > kShown) shown += "...";
  return std::string(list) + " line " + std::to_string(lineNumber) + ": " + std::string(why) + ": '" + shown + "'";
}

bool IsSafeName(std::string_view name) { return engine::IsSafeRelativePath(name); }

bool IsShellName(std::string_view name) {
  const std::string identifier = BridgeProject::kIdentifierFileName;
  const std::string cache = VHConst::AssetCacheDir;
  if (name == "files.txt" || name == "files2.txt" || name == identifier || name == identifier + ".corrupt") return true;
  // The added "/" limits the prefix match to what is inside the folder; a sibling whose name
  // merely starts the same is not caught.
  if (name == cache || name.substr(0, cache.size() + 1) == cache + "/") return true;
  const std::string staging = ContentJournal::kStagingName;
  if (name == ContentJournal::kJournalName || name == staging || name.substr(0, staging.size() + 1) == staging + "/")
    return true;
  // Exact matches only: "lua/a.lua" may be listed, but no file may take the place of these
  // folders.
  return name == "lua" || name == "lua/32" || name == "lua/64";
}

std::string Refusal(std::string_view name) {
  if (!IsSafeName(name)) return "refused: the name leaves the data folder";
  if (IsShellName(name)) return "refused: the name is one of the shell's own files";
  // Each segment is tested, folders included: "a/b" checks "a" at 0 and "b" at 2, then at becomes
  // 4 and the loop ends.
  for (size_t at = 0; at <= name.size();) {
    size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    if (ContentFiles::IsTemporaryName(name.substr(at, end - at))) return "refused: the name is a temporary file's";
    at = end + 1;
  }
  return {};
}

std::string ListProblem(std::string_view text) {
  if (!IsText(text)) return "not text";
  // An empty text passes both tests and counts as a whole list with no entries.
  if (!text.empty() && text.back() != '\n') return "cut short: its last line has no line end";
  return {};
}

bool IsText(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) return false;
    const size_t length = engine::utf8::SequenceLength(bytes, i);
    // A length of 0 has to end the scan here, since i would otherwise stop advancing.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string EscapeUrlPath(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // "/" stays as the separator, but "%" is escaped, so names must come in unescaped: "a%20b"
    // would turn into "a%2520b".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace FileList

std::string ContentTimeStamp(const std::tm& local) {
  // The minutes stand where the month would: the stamp only has to change.
  int hour12 = local.tm_hour % 12;
  // Hours 0 and 12 both become 12, and 13 becomes 1.
  if (hour12 == 0) hour12 = 12;
  char buf[32];
  // On the 5th at 14:07:09 the digits after the year are 0705020709.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_min, local.tm_mday, hour12,
                local.tm_min, local.tm_sec);
  return buf;
}

std::string ContentTimeStampNow() {
  // Whole seconds only: two calls within the same second return the same stamp.
  const std::time_t seconds = static_cast<std::time_t>(engine::Time::UtcMillis() / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return ContentTimeStamp(local);
}

}  // namespace shell
