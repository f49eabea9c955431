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

class terminalUI : public UI {
 public:
  // Null streams stand for standard input and output, opened at first use.
  // Questions go to standard output unless `asksOnOut`.
  terminalUI(std::istream* in, std::ostream* out, bool asksOnOut = false)
      : in_(in), outStream_(out), asksOnOut_(asksOnOut) {}

  std::string Ask(std::string_view tmpl, const base::Args& args) override {
    out().flush();
    std::ostream& asks = asksOnOut_ ? out() : Stdout();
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
    bool hiddenSet = tcsetattr(0, TCSANOW, &hidden) == 0;
    EchoGuard guard(out(), saved);
    if (!hiddenSet) return "";
    return Ask(tmpl, args);
  }

  bool Confirm(std::string_view tmpl, const base::Args& args) override {
    std::string answer = base::Lower(Ask(tmpl, args));
    return answer == "y" || answer == "yes";
  }

  [[noreturn]] void FailWithUsage(const UsageContext& context) override {
    out() << FailureColor("FAILED") << "\n";
    out() << "Incorrect Usage.\n"
          << "\n";
    out() << context.help;
    out() << "\n";
    out().flush();
    Stdout().flush();
    throw base::Abort::Quiet(1);
  }

  [[noreturn]] void Failed(std::string_view tmpl, const base::Args& args) override {
    std::string text = base::Sprintf(tmpl, args);
    out() << FailureColor("FAILED") << "\n";
    out() << text << "\n";
    out() << "\n";
    out().flush();
    trace::Logger().Print("FAILED");
    trace::Logger().Print(text);
    PanicQuietly();
  }

  void Ok() override { out() << SuccessColor("OK") << "\n"; }

  void Prompt(std::string_view tmpl, const base::Args& args) override {
    out() << PromptColor(base::Sprintf(tmpl, args)) << "\n";
  }

  void Say(std::string_view tmpl, const base::Args& args) override {
    out() << base::Sprintf(std::string(tmpl) + "\n", args);
  }

  std::unique_ptr<Table> NewTable(std::vector<std::string> headers) override {
    return std::make_unique<PrintableTable>(out(), std::move(headers));
  }

  void Warn(std::string_view tmpl, const base::Args& args) override {
    out() << WarningColor(base::Sprintf(tmpl, args)) << "\n";
  }

 private:
  std::ostream& out() { return outStream_ ? *outStream_ : Stdout(); }

  std::istream* in_;
  std::ostream* outStream_;
  bool asksOnOut_;
};

}  // namespace

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out) {
  return std::make_unique<terminalUI>(&in, &out);
}

UI& StdUI() {
  static const std::unique_ptr<UI> ui = std::make_unique<terminalUI>(nullptr, nullptr);
  return *ui;
}

UI& StdErrUI() {
  static const std::unique_ptr<UI> ui = std::make_unique<terminalUI>(nullptr, &Stderr(), true);
  return *ui;
}

void PanicQuietly() { throw base::Abort::Quiet(1); }

void Fail(UI& ui, const std::string& text) {
  ui.Failed("%s", {text});
  PanicQuietly();
}

}  // namespace terminal
