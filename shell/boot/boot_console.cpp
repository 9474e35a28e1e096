/*
 * Carries boot progress and the update question to a terminal or to plain text output. One
 * process-wide console is installed and looked up under a mutex. The terminal console remembers
 * what it last showed, which lets it skip repeats and put the status line back after a question;
 * EndProgress wipes that memory.
 */
#include "shell/boot/boot_console.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <mutex>
#include <ostream>

#include "engine/ascii.h"
#include "engine/log.h"

namespace shell {
namespace {
std::mutex g_consoleMutex;
std::shared_ptr<BootConsole> g_console;

int Percent(float fraction) {
  // NaN would pass through clamp, and converting it to int is undefined.
  if (!std::isfinite(fraction)) return 0;
  // The small addition stops a product just below a whole number, such as 28.99999, from losing a
  // percent; 0.999 still gives 99.
  return static_cast<int>(std::floor(std::clamp(fraction, 0.f, 1.f) * 100.f + 1e-4f));
}
}  // namespace

void BootConsole::Install(std::shared_ptr<BootConsole> console) {
  std::lock_guard lock(g_consoleMutex);
  g_console = std::move(console);
}

BootConsole* BootConsole::Current() {
  std::lock_guard lock(g_consoleMutex);
  // The lock covers only this read. The raw pointer shares no ownership, so it must not outlive
  // the console's installation unless another owner holds it.
  return g_console.get();
}

TerminalBootConsole::TerminalBootConsole(UpdatePromptPolicy policy, bool terminal, std::ostream& lines,
                                         std::istream& in, StatusLine status)
    : policy_(policy), terminal_(terminal), lines_(lines), in_(in), status_(std::move(status)) {
  // Calling an empty std::function throws, so a usable one is set here and later calls need no
  // test.
  if (!status_) status_ = [](std::string_view text) { engine::Log::SetStatusLine(text); };
}

std::string TerminalBootConsole::Bar(float fraction, std::string_view caption) {
  constexpr int kWidth = 20;
  const int percent = Percent(fraction);
  // Integer division rounds down: 45 percent fills 45 * 20 / 100 = 9 cells, and 99 fills 19, so
  // only 100 completes the bar.
  const int filled = percent * kWidth / 100;
  std::string bar = "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] ";
  std::string number = std::to_string(percent) + "%";
  // Pads the number to four characters so the caption does not shift; min keeps the unsigned
  // subtraction from wrapping.
  bar += std::string(4 - std::min<size_t>(4, number.size()), ' ') + number;
  if (!caption.empty()) bar += " " + std::string(caption);
  return bar;
}

void TerminalBootConsole::ShowProgress(float fraction, const std::string& caption) {
  const int percent = Percent(fraction);
  if (terminal_) {
    std::string shown = Bar(fraction, caption);
    if (shown == lastShown_) return;
    lastShown_ = std::move(shown);
    status_(lastShown_);
    return;
  }
  // Plain lines: a new caption, or a new tenth of the way.
  const bool newCaption = caption != lastCaption_;
  // With the same caption, 41 to 49 prints nothing, while 50 does.
  if (!newCaption && percent / 10 == lastPercent_ / 10) return;
  lastCaption_ = caption;
  lastPercent_ = percent;
  lines_ << (caption.empty() ? std::string("Progress") : caption) << " " << percent << "%" << std::endl;
}

void TerminalBootConsole::EndProgress() {
  if (terminal_ && !lastShown_.empty()) status_("");
  lastShown_.clear();
  lastCaption_.clear();
  lastPercent_ = -1;
}

std::optional<bool> TerminalBootConsole::AnswerUpdatePrompt() {
  switch (policy_) {
    case UpdatePromptPolicy::Buttons: return std::nullopt;
    case UpdatePromptPolicy::Accept:
      lines_ << "Newer content is on the server: downloading it (--update accept)" << std::endl;
      return true;
    case UpdatePromptPolicy::Skip:
      lines_ << "Newer content is on the server: skipped (--update skip)" << std::endl;
      return false;
    case UpdatePromptPolicy::Ask: break;
  }
  // Takes the bar down for the question but keeps lastShown_, from which it is redrawn after the
  // answer.
  if (terminal_ && !lastShown_.empty()) status_("");
  std::optional<bool> answer;
  while (!answer) {
    lines_ << "Newer content is on the server. Download it now? [y/n] " << std::flush;
    std::string reply;
    if (!std::getline(in_, reply)) {
      // No one to answer (end of input, or a signal): keep the content there is.
      lines_ << "\nNo answer: the update is skipped" << std::endl;
      answer = false;
      break;
    }
    const std::string word = engine::ToLowerAscii(reply);
    // The trim includes \r, so a reply ending in CR LF still matches. Any other reply, a blank one
    // included, repeats the question.
    const auto begin = word.find_first_not_of(" \t\r");
    const auto end = word.find_last_not_of(" \t\r");
    const std::string trimmed = begin == std::string::npos ? "" : word.substr(begin, end - begin + 1);
    if (trimmed == "y" || trimmed == "yes") answer = true;
    else if (trimmed == "n" || trimmed == "no") answer = false;
  }
  if (terminal_ && !lastShown_.empty()) status_(lastShown_);
  return answer;
}

}  // namespace shell
