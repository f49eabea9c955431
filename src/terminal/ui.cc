#include "terminal/ui.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>

#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/host_table.h"
#include "terminal/std_streams.h"
#include "trace/trace.h"

namespace terminal {
namespace {

std::string TrimSpace(const std::string& text) {
  const char* space = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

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
  // Questions go to standard output unless `asksOnOut`.
  TerminalUi(std::istream* in, std::ostream* out, bool asks_on_out = false)
      : in_(in), out_stream_(out), asks_on_out_(asks_on_out) {}

  std::string Ask(std::string_view tmpl, const base::Args& args) override {
    Out().flush();
    std::ostream& asks = asks_on_out_ ? Out() : Stdout();
    asks << "\n" << base::Sprintf(std::string(tmpl) + PromptColor(">") + " ", args);
    asks.flush();
    std::string line;
    std::istream& in = in_ ? *in_ : Stdin();
    // A line cut short by the end of the input is no answer.
    if (!std::getline(in, line) || in.eof()) return "";
    return TrimSpace(line);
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

  bool Confirm(std::string_view tmpl, const base::Args& args) override {
    std::string answer = base::Lower(Ask(tmpl, args));
    return answer == "y" || answer == "yes";
  }

  [[noreturn]] void FailWithUsage(const UsageContext& context) override {
    Out() << FailureColor("FAILED") << "\n";
    Out() << "Incorrect Usage.\n"
          << "\n";
    Out() << context.help;
    Out() << "\n";
    Out().flush();
    Stdout().flush();
    throw base::Abort::Quiet(1);
  }

  [[noreturn]] void Failed(std::string_view tmpl, const base::Args& args) override {
    std::string text = base::Sprintf(tmpl, args);
    Out() << FailureColor("FAILED") << "\n";
    Out() << text << "\n";
    Out() << "\n";
    Out().flush();
    trace::Logger().Print("FAILED");
    trace::Logger().Print(text);
    PanicQuietly();
  }

  void Ok() override { Out() << SuccessColor("OK") << "\n"; }

  void Prompt(std::string_view tmpl, const base::Args& args) override {
    Out() << PromptColor(base::Sprintf(tmpl, args)) << "\n";
  }

  void Say(std::string_view tmpl, const base::Args& args) override {
    Out() << base::Sprintf(std::string(tmpl) + "\n", args);
  }

  std::unique_ptr<Table> NewTable(std::vector<std::string> headers) override {
    return std::make_unique<PrintableTable>(Out(), std::move(headers));
  }

  void Warn(std::string_view tmpl, const base::Args& args) override {
    Out() << WarningColor(base::Sprintf(tmpl, args)) << "\n";
  }

 private:
  std::ostream& Out() { return out_stream_ ? *out_stream_ : Stdout(); }

  std::istream* in_;
  std::ostream* out_stream_;
  bool asks_on_out_;
};

}  // namespace

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out) {
  return std::make_unique<TerminalUi>(&in, &out);
}

UI& StdUI() {
  static const std::unique_ptr<UI> kUi = std::make_unique<TerminalUi>(nullptr, nullptr);
  return *kUi;
}

UI& StdErrUI() {
  static const std::unique_ptr<UI> kUi = std::make_unique<TerminalUi>(nullptr, &Stderr(), true);
  return *kUi;
}

void PanicQuietly() { throw base::Abort::Quiet(1); }

void Fail(UI& ui, const std::string& text) {
  ui.Failed("%s", {text});
  PanicQuietly();
}

}  // namespace terminal
