#include "terminal/ui.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "base/fatal_signals.h"
#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "trace/trace.h"

namespace terminal {
namespace {

// The controlling terminal opened for writing, as ssh and sudo ask: a
// question there is seen when standard output goes to a file.
class Tty {
 public:
  Tty() : fd_(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
  ~Tty() {
    if (fd_ >= 0) close(fd_);
  }
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Write(std::string_view text) {
    while (!text.empty()) {
      ssize_t n = write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
};

// The settings standard input's terminal had before the hidden read, for
// the signal handler to put back when a signal ends the run at the prompt.
termios saved_settings;
std::atomic<bool> restore_on_signal{false};

// Puts the terminal as it was found and drops what was typed but not read:
// a half-typed key is not left for the next reader, the shell.
void RestoreTerminal() {
  if (!restore_on_signal.load()) return;
  ::tcsetattr(0, TCSANOW, &saved_settings);
  ::tcflush(0, TCIFLUSH);
}

// Standard input's terminal with the echo off while it lives; on every way
// out (an answer, the end of the input, an exception, a signal that ends the
// run) its settings are restored and pending input is discarded, and an
// empty line goes to the terminal (or the stream) that took the question.
class HiddenInput {
 public:
  HiddenInput(Tty* tty, std::ostream& out, const termios& saved) : tty_(tty), out_(out) {
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    base::FatalSignalsHeld held;
    base::OnFatalSignal(RestoreTerminal);
    saved_settings = saved;
    restore_on_signal.store(true);
    hidden_ = ::tcsetattr(0, TCSANOW, &hidden) == 0;
  }
  ~HiddenInput() {
    if (tty_) {
      tty_->Write("\n");
    } else {
      out_ << "\n";
      out_.flush();
    }
    base::FatalSignalsHeld held;
    RestoreTerminal();
    restore_on_signal.store(false);
  }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

  bool Hidden() const { return hidden_; }

 private:
  Tty* tty_;
  std::ostream& out_;
  bool hidden_ = false;
};

class TerminalUi : public UI {
 public:
  // Null streams stand for standard input and output, opened at first use.
  // Questions go to standard output unless `asks_on_out`.
  TerminalUi(std::istream* in, std::ostream* out, bool asks_on_out = false)
      : in_(in), out_stream_(out), asks_on_out_(asks_on_out) {}

  void UseTestStreams() { test_streams_ = true; }

  std::string Ask(std::string_view tmpl, const base::Args& args) override {
    Out().flush();
    std::ostream& asks = asks_on_out_ ? Out() : Stdout();
    asks << Question(tmpl, args);
    asks.flush();
    return ReadAnswer();
  }

  std::optional<std::string> AskForPassword(std::string_view tmpl, const base::Args& args) override {
    termios saved{};
    if (tcgetattr(0, &saved) != 0) return std::nullopt;  // standard input is no terminal
    // A test UI keeps the question on its streams, away from the tester's terminal.
    std::optional<Tty> tty;
    if (!test_streams_) tty.emplace();
    Tty* on_tty = tty && tty->IsOpen() ? &*tty : nullptr;
    HiddenInput input(on_tty, Out(), saved);
    // A key that would be typed in the clear is not asked for.
    if (!input.Hidden()) return "";
    if (!on_tty) return Ask(tmpl, args);
    Out().flush();
    Stdout().flush();
    on_tty->Write(Question(tmpl, args));
    return ReadAnswer();
  }

  void Failed(std::string_view tmpl, const base::Args& args) override {
    FailedText(base::Sprintf(tmpl, args));
  }

  void FailedText(std::string_view text) override {
    Out() << FailureColor("FAILED") << "\n";
    Out() << text << "\n";
    Out() << "\n";
    Out().flush();
    trace::Logger().Print("FAILED");
    trace::Logger().Print(text);
  }

  void Ok() override { Out() << SuccessColor("OK") << "\n"; }

  void Say(std::string_view tmpl, const base::Args& args) override {
    Out() << base::Sprintf(std::string(tmpl) + "\n", args);
  }

  void SayLines(std::string_view lines) override { Out() << lines; }

  void Warn(std::string_view tmpl, const base::Args& args) override {
    Out() << WarningColor(base::Sprintf(tmpl, args)) << "\n";
  }

  void WriteOutput(std::string_view data) override { Data() << data; }

  void Diagnose(std::string_view text) override { (test_streams_ ? Out() : Stderr()) << text; }

  void Flush() override { Data().flush(); }

 private:
  static std::string Question(std::string_view tmpl, const base::Args& args) {
    std::string question = "\n";
    question += base::Sprintf(std::string(tmpl) + PromptColor(">") + " ", args);
    return question;
  }

  // One line of standard input with the spaces around it trimmed.
  std::string ReadAnswer() {
    std::string line;
    std::istream& in = in_ ? *in_ : Stdin();
    // A line cut short by the end of the input is no answer.
    if (!std::getline(in, line) || in.eof()) return "";
    return base::TrimSpace(line);
  }

  std::ostream& Out() { return out_stream_ ? *out_stream_ : Stdout(); }
  // A test UI keeps data and complaints on its one stream.
  std::ostream& Data() { return test_streams_ ? Out() : Stdout(); }

  std::istream* in_;
  std::ostream* out_stream_;
  bool asks_on_out_;
  bool test_streams_ = false;
};

}  // namespace

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out) {
  auto ui = std::make_unique<TerminalUi>(&in, &out);
  ui->UseTestStreams();
  return ui;
}

UI& StdUI() {
  static const std::unique_ptr<UI> kUi = std::make_unique<TerminalUi>(nullptr, nullptr);
  return *kUi;
}

UI& StdErrUI() {
  static const std::unique_ptr<UI> kUi = std::make_unique<TerminalUi>(nullptr, &Stderr(), true);
  return *kUi;
}

}  // namespace terminal
