#include "terminal/ui.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <istream>
#include <iterator>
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
  int Fd() const { return fd_; }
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
// the signal handler to put back when a signal ends the run at the prompt;
// the same without echo, to take up again when a stopped run goes on.
termios saved_settings;
termios hidden_settings;
std::atomic<bool> restore_on_signal{false};

// The question on the terminal, shown again when a stopped run goes on: the
// screen then shows the shell's lines. Written before it is marked.
char shown_question[1024];
size_t shown_question_size = 0;
std::atomic<int> question_fd{-1};

// Puts the terminal as it was found and drops what was typed but not read:
// a half-typed key is not left for the next reader, the shell.
void RestoreTerminal() {
  if (!restore_on_signal.load()) return;
  ::tcsetattr(0, TCSANOW, &saved_settings);
  ::tcflush(0, TCIFLUSH);
}

// Only a run in the foreground may set the terminal: in the background the
// shell's settings are the ones in force.
bool InForeground() { return ::tcgetpgrp(0) == ::getpgrp(); }

// The stop signals at the prompt (Ctrl-Z, a read or a write from the
// background): the shell gets the terminal back as it was found, echo on,
// and the run then stops as it would have.
void StopAtPrompt(int sig) {
  const int saved_errno = errno;
  if (InForeground()) RestoreTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  ::sigaction(sig, &stop, &mine);
  // Blocked while this handler runs: the stop comes once it is let through.
  ::raise(sig);
  sigset_t just_sig;
  sigemptyset(&just_sig);
  sigaddset(&just_sig, sig);
  sigset_t held;
  ::pthread_sigmask(SIG_UNBLOCK, &just_sig, &held);
  // Here the run is stopped until SIGCONT.
  ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
  ::sigaction(sig, &mine, nullptr);
  errno = saved_errno;
}

// The run goes on (fg): echo off again before another key is read, and the
// question shown again. In the background it waits for the terminal first.
void ContinueAtPrompt(int /*sig*/) {
  const int saved_errno = errno;
  if (restore_on_signal.load() && InForeground()) {
    ::tcsetattr(0, TCSANOW, &hidden_settings);
    const int fd = question_fd.load();
    const ssize_t written = fd >= 0 ? ::write(fd, shown_question, shown_question_size) : 0;
    static_cast<void>(written);
  }
  errno = saved_errno;
}

constexpr int kJobSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// The handlers of the job-control signals while the prompt reads, each where
// the signal had its default action (one the user ignores stays ignored);
// the dispositions found are put back when it goes. SA_RESTART: the read
// goes on after a stop.
class JobSignalsAtPrompt {
 public:
  JobSignalsAtPrompt() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int sig : kJobSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kJobSignals); ++i) {
      const int sig = kJobSignals[i];
      if (::sigaction(sig, nullptr, &previous_[i]) != 0 || (previous_[i].sa_flags & SA_SIGINFO) != 0 ||
          previous_[i].sa_handler != SIG_DFL)
        continue;
      action.sa_handler = sig == SIGCONT ? ContinueAtPrompt : StopAtPrompt;
      installed_[i] = ::sigaction(sig, &action, nullptr) == 0;
    }
  }
  ~JobSignalsAtPrompt() {
    for (size_t i = 0; i < std::size(kJobSignals); ++i) {
      if (installed_[i]) ::sigaction(kJobSignals[i], &previous_[i], nullptr);
    }
  }
  JobSignalsAtPrompt(const JobSignalsAtPrompt&) = delete;
  JobSignalsAtPrompt& operator=(const JobSignalsAtPrompt&) = delete;

 private:
  struct sigaction previous_[std::size(kJobSignals)]{};
  bool installed_[std::size(kJobSignals)] = {};
};

// The job-control signals held back on this thread while it lives.
class JobSignalsHeld {
 public:
  JobSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kJobSignals) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~JobSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Standard input's terminal with the echo off while it lives; on every way
// out (an answer, the end of the input, an exception, a signal that ends the
// run) its settings are restored and pending input is discarded, and an
// empty line goes to the terminal (or the stream) that took the question.
// A stop at the prompt puts the terminal back for the shell meanwhile.
class HiddenInput {
 public:
  HiddenInput(Tty* tty, std::ostream& out, const termios& saved) : tty_(tty), out_(out) {
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    base::FatalSignalsHeld held;
    JobSignalsHeld job_held;
    base::OnFatalSignal(RestoreTerminal);
    saved_settings = saved;
    hidden_settings = hidden;
    restore_on_signal.store(true);
    hidden_ = ::tcsetattr(0, TCSANOW, &hidden) == 0;
    if (hidden_) job_signals_.emplace();
  }
  ~HiddenInput() {
    if (tty_) {
      tty_->Write("\n");
    } else {
      out_ << "\n";
      out_.flush();
    }
    base::FatalSignalsHeld held;
    // A stop that arrives now finds the terminal restored and the handlers gone.
    JobSignalsHeld job_held;
    question_fd.store(-1);
    RestoreTerminal();
    restore_on_signal.store(false);
    job_signals_.reset();
  }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;

  bool Hidden() const { return hidden_; }

  // Writes the question on the terminal, to be shown again after a stop.
  void Ask(Tty& tty, const std::string& question) {
    if (question.size() <= sizeof shown_question) {
      JobSignalsHeld job_held;
      std::copy(question.begin(), question.end(), shown_question);
      shown_question_size = question.size();
      question_fd.store(tty.Fd());
    }
    tty.Write(question);
  }

 private:
  Tty* tty_;
  std::ostream& out_;
  bool hidden_ = false;
  std::optional<JobSignalsAtPrompt> job_signals_;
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
    input.Ask(*on_tty, Question(tmpl, args));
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
