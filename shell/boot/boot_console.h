#pragma once
// The boot screens' face in a run without a screen: the loading panel's
// progress and caption as they change, and an answer for the content update
// prompt. The application installs one before the start-up scene loads;
// without one the prompt waits for its buttons.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Who answers the content update prompt.
enum class UpdatePromptPolicy {
  Buttons,  // nobody: the prompt waits until its buttons are pressed
  Accept,   // the confirm button
  Skip,     // the skip button
  Ask,      // a y/n question on the terminal
};

class BootConsole {
 public:
  virtual ~BootConsole() = default;

  // The loading panel shows `fraction` (0..1 of its bar) and `caption`.
  virtual void ShowProgress(float fraction, const std::string& caption) {
    (void)fraction;
    (void)caption;
  }
  // The loading panel is gone.
  virtual void EndProgress() {}
  // The update prompt is up: true presses confirm, false skip, nullopt
  // leaves it to its buttons.
  virtual std::optional<bool> AnswerUpdatePrompt() { return std::nullopt; }

  // Null removes it.
  static void Install(std::shared_ptr<BootConsole> console);
  static BootConsole* Current();
};

// The command line's console. On a terminal the progress is one bar redrawn
// in place (through `status`, the log's status line by default, so log
// entries appear above it); otherwise plain lines go to `lines`, one per
// caption and per tenth of progress. Ask writes its question to `lines` and
// reads the answer from `in`.
class TerminalBootConsole : public BootConsole {
 public:
  using StatusLine = std::function<void(std::string_view)>;

  TerminalBootConsole(UpdatePromptPolicy policy, bool terminal, std::ostream& lines, std::istream& in,
                      StatusLine status = {});

  void ShowProgress(float fraction, const std::string& caption) override;
  void EndProgress() override;
  std::optional<bool> AnswerUpdatePrompt() override;

  // "[#########-----------]  45% Extracting..."
  static std::string Bar(float fraction, std::string_view caption);

 private:
  UpdatePromptPolicy policy_;
  bool terminal_;
  std::ostream& lines_;
  std::istream& in_;
  StatusLine status_;
  std::string lastShown_;
  std::string lastCaption_;
  int lastPercent_ = -1;
};

}  // namespace shell
