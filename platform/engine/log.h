#pragma once
// The engine log: one line per entry with its level, to stderr by default.
// Tests install a LogCapture to read the exact texts.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
// Entries below this level are dropped (default: Info, everything shown).
void SetMinimumLevel(LogLevel level);
// Whether an entry of `level` goes anywhere (shown, or recorded by a
// capture): a caller may skip building a costly line when not.
bool Enabled(LogLevel level);
// A line kept at the bottom of a terminal on stderr (a progress bar): each
// entry is written above it and the line is drawn again after it. "" takes
// it away. Only for a terminal: it is redrawn with a carriage return and an
// erase-line sequence.
void SetStatusLine(std::string_view text);

// Values from outside (action names, parameters, server texts, received
// frames) are written into a line through this, so that none can forge a
// line or flood the log: control characters become escapes ("\x0a" for a
// line feed, "\u0085" for the C1 ones) and a value longer than
// `maxBytes` is cut at a character boundary and ends with "... (N bytes)",
// N being its whole length. Everything else, UTF-8 text included, stays.
inline constexpr size_t kMaxValueBytes = 1024;
std::string Value(std::string_view text, size_t maxBytes = kMaxValueBytes);
}  // namespace Log

// Records every entry while alive (thread-safe: worker threads log too).
// Entries still reach stderr unless `silence` is set.
class LogCapture {
 public:
  explicit LogCapture(bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  std::vector<std::string> texts() const;
  bool Contains(std::string_view text) const;               // exact line
  bool ContainsSubstring(std::string_view fragment) const;  // anywhere in a line
  size_t Count(std::string_view text) const;
  void Clear();

 private:
  friend void Log::Write(LogLevel, std::string_view);
  void Add(LogLevel level, std::string_view text);
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  bool silence_;
  LogCapture* previous_;
};

}  // namespace engine
