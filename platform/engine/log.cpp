/*
 * Writes levelled lines to stderr, keeps an optional status line redrawn below them, and hands
 * entries to the innermost LogCapture. Info, Warning and Error all go through Log::Write, which
 * under g_sinkMutex records the entry first and then decides whether to print it. Captures form a
 * stack linked through previous_, with g_capture at its top. A capture guards its entries with its
 * own mutex, taken after g_sinkMutex and not the other way round, so entries can be read while
 * other threads log.
 */
#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace engine {
namespace {
std::mutex g_sinkMutex;
LogCapture* g_capture = nullptr;
std::atomic<LogLevel> g_minimum{LogLevel::Info};
std::string g_status;  // guarded by g_sinkMutex

constexpr const char* kEraseLine = "\r\033[K";
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace Log {
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
void SetMinimumLevel(LogLevel level) { g_minimum = level; }

// Tests the level first, so a level that is shown costs no lock. A lower one still counts while a
// capture is installed, because Write records entries below the minimum too.
bool Enabled(LogLevel level) {
  if (level >= g_minimum.load()) return true;
  std::lock_guard lock(g_sinkMutex);
  return g_capture != nullptr;
}

void Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(g_sinkMutex);
  bool silenced = false;
  if (g_capture) {
    g_capture->Add(level, text);
    silenced = g_capture->silence_;
  }
  if (silenced || level < g_minimum.load()) return;
  if (!g_status.empty()) std::fputs(kEraseLine, stderr);
  // The view need not end in NUL, so its length is passed as the precision.
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
  if (!g_status.empty()) std::fputs(g_status.c_str(), stderr);
}

std::string Value(std::string_view text, size_t maxBytes) {
  constexpr char kHex[] = "0123456789abcdef";
  size_t end = text.size();
  // The limit counts input bytes, so escapes can make the result longer. With maxBytes 4 and "abc"
  // plus a two-byte letter, byte 4 is a continuation byte, the cut moves back to 3 and the result
  // is "abc... (5 bytes)".
  if (end > maxBytes) {
    end = maxBytes;
    // Not inside a UTF-8 sequence: back up over continuation bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  std::string out;
  out.reserve(end + 16);
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < end && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: terminals take some of them as line breaks or commands.
      const auto code = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (end < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

void SetStatusLine(std::string_view text) {
  std::lock_guard lock(g_sinkMutex);
  // Without this, clearing a status line that is not there would still send the erase sequence.
  if (text.empty() && g_status.empty()) return;
  g_status.assign(text);
  std::fputs(kEraseLine, stderr);
  std::fputs(g_status.c_str(), stderr);
  std::fflush(stderr);
}
}  // namespace Log

LogCapture::LogCapture(bool silence) : silence_(silence) {
  std::lock_guard lock(g_sinkMutex);
  previous_ = g_capture;
  g_capture = this;
}

// Brings back the capture that was active before, which is right only when captures end in the
// reverse order of their creation, as scoped objects do.
LogCapture::~LogCapture() {
  std::lock_guard lock(g_sinkMutex);
  g_capture = previous_;
}

void LogCapture::Add(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  entries_.push_back({level, std::string(text)});
}

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> LogCapture::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& e : entries_) out.push_back(e.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.text == text; });
}

bool LogCapture::ContainsSubstring(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](auto& e) { return e.text.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
