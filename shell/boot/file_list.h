#pragma once
// The content file list ("files.txt": one "name|md5" entry per line) and the
// small text helpers the content update needs.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct FileListEntry {
  std::string name;  // relative, "/"-separated
  std::string md5;   // 32 lower-case hex digits
};

namespace FileList {

// The lines of a list: split at LF, a CR before the LF dropped, no piece
// after a final LF.
std::vector<std::string> Lines(std::string_view text);

// One entry. `trimName` trims white space off the name (the MD5 field is
// always trimmed; fields after the second are ignored). Nullopt and a reason
// for a line without "|", an empty name, or an MD5 field that is not 32
// lower-case hex digits.
std::optional<FileListEntry> ParseLine(std::string_view line, bool trimName, std::string* why);

// The error line for a bad entry: "<list> line <n>: <why>: '<line>'", with
// the line shortened and its control bytes shown as \xNN.
std::string LineError(std::string_view list, size_t lineNumber, std::string_view why, std::string_view line);

// True when the name stays inside the data folder it is joined to (no
// absolute path, drive, backslash, "." or ".." segment).
bool IsSafeName(std::string_view name);

// True for the shell's own files and folders in the data folder, which no
// list entry may replace: "files.txt", "files2.txt", the identifier file
// (and the copy of a broken one), the download cache folder and what is in
// it, the update's journal and staging folder, and the script folders
// "lua", "lua/32", "lua/64".
bool IsShellName(std::string_view name);

// Why an entry's name is refused ("refused: ..."), or "" when it may be written.
std::string Refusal(std::string_view name);

// Why a downloaded list is not a whole file list, or "" when it is: not
// text, or cut short (a last line without its LF).
std::string ListProblem(std::string_view text);

// UTF-8 without NUL or control characters other than tab, CR and LF.
bool IsText(std::string_view bytes);

// A name as a URL path: bytes other than letters, digits, "-._~/" as %XX.
std::string EscapeUrlPath(std::string_view name);

std::string Trim(std::string_view text);

}  // namespace FileList

// The cache-defeating stamp of content requests: year, minute, day of the
// month, hour on the 12-hour clock (01-12), minute, second, 14 digits.
std::string ContentTimeStamp(const std::tm& local);
// The stamp for the engine clock's time, in the local time zone.
std::string ContentTimeStampNow();

}  // namespace shell
