#include "terminal/ui.h"

#include <termios.h>
#include <unistd.h>

#include <istream>
#include <ostream>
#include <string>

#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "trace/trace.h"

namespace terminal {
namespace {

// Restores the terminal mode of standard input, after an empty line, however
// the hidden read ends.
class EchoGuard {
 public:
  EchoGuard(std::ostream& out, const termios& saved) : out_(out), saved_(saved) {}
  ~EchoGuard() {
    out_ << "\n";
    out_.flush();
    tcsetattr(0, TCSANOW, &saved_);
  }

 private:
  std::ostream& out_;
  termios saved_;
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
    asks << "\n" << base::Sprintf(std::string(tmpl) + PromptColor(">") + " ", args);
    asks.flush();
    std::string line;
    std::istream& in = in_ ? *in_ : Stdin();
    // A line cut short by the end of the input is no answer.
    if (!std::getline(in, line) || in.eof()) return "";
    return base::TrimSpace(line);
  }

  std::string AskForPassword(std::string_view tmpl, const base::Args& args) override {
    termios saved{};
    if (tcgetattr(0, &saved) != 0) return "";  // standard input is no terminal
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    bool hidden_set = tcsetattr(0, TCSANOW, &hidden) == 0;
    EchoGuard guard(Out(), saved);
    if (!hidden_set) return "";
    return Ask(tmpl, args);
  }

  void Failed(std::string_view tmpl, const base::Args& args) override {
    std::string text = base::Sprintf(tmpl, args);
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

  void Warn(std::string_view tmpl, const base::Args& args) override {
    Out() << WarningColor(base::Sprintf(tmpl, args)) << "\n";
  }

  void WriteOutput(std::string_view data) override { Data() << data; }

  void Diagnose(std::string_view text) override { (test_streams_ ? Out() : Stderr()) << text; }

  void Flush() override { Data().flush(); }

 private:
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
