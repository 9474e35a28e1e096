#pragma once
// The content file list ("files.txt": one "name|md5" entry per line) and the
// small file and text helpers the content update needs.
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

// UTF-8 without NUL or control characters other than tab, CR and LF.
bool IsText(std::string_view bytes);

// A name as a URL path: bytes other than letters, digits, "-._~/" as %XX.
std::string EscapeUrlPath(std::string_view name);

std::string Trim(std::string_view text);

}  // namespace FileList

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so readers see the old file or the new one, never
// a part. The parent folder must exist. False and a reason on failure (the
// temporary file is removed).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why);

// The cache-defeating stamp of content requests: year, minute, day of the
// month, hour on the 12-hour clock (01-12), minute, second, 14 digits.
std::string ContentTimeStamp(const std::tm& local);
// The stamp for the engine clock's time, in the local time zone.
std::string ContentTimeStampNow();

}  // namespace shell
