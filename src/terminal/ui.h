// The console interface: messages, the OK and FAILED banners, questions,
// hidden input and host-style tables.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/format.h"
#include "terminal/host_table.h"

namespace terminal {

// The payload of the quiet abort raised by Failed.
inline constexpr std::string_view kQuietAbortMarker = base::kQuietAbortText;

// What FailWithUsage needs of a command-line framework: the command's name
// and its help text.
struct UsageContext {
  std::string command;
  std::string help;
};

class UI {
 public:
  virtual ~UI() = default;
  // Questions (Ask, AskForPassword, Confirm, Prompt) are part of the host
  // contract; the VPN commands never ask anything.
  virtual std::string Ask(std::string_view tmpl, const base::Args& args = {}) = 0;
  virtual std::string AskForPassword(std::string_view tmpl, const base::Args& args = {}) = 0;
  virtual bool Confirm(std::string_view tmpl, const base::Args& args = {}) = 0;
  [[noreturn]] virtual void FailWithUsage(const UsageContext& context) = 0;
  // Prints FAILED and the message, traces both, then throws the quiet abort
  // with status 1.
  [[noreturn]] virtual void Failed(std::string_view tmpl, const base::Args& args = {}) = 0;
  virtual void Ok() = 0;
  virtual void Prompt(std::string_view tmpl, const base::Args& args = {}) = 0;
  virtual void Say(std::string_view tmpl, const base::Args& args = {}) = 0;
  virtual std::unique_ptr<Table> NewTable(std::vector<std::string> headers) = 0;
  virtual void Warn(std::string_view tmpl, const base::Args& args = {}) = 0;
};

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out);

// The process-wide UI over standard input and output.
UI& StdUI();
// The same over standard error, questions included: for runs whose
// standard output carries data for a program.
UI& StdErrUI();

// Throws the quiet abort.
[[noreturn]] void PanicQuietly();

// ui.Failed with a finished text, shown exactly; ends the command even
// through a UI whose Failed returns.
[[noreturn]] void Fail(UI& ui, const std::string& text);

}  // namespace terminal
