// The console parts of the host contract that the commands never call:
// a yes/no question, a coloured prompt line, host-style tables and the
// incorrect-usage banner.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "hostkit/host_table.h"
#include "terminal/ui.h"

namespace hostkit {

// What FailWithUsage needs of a command-line framework: the command's name
// and its help text.
struct UsageContext {
  std::string command;
  std::string help;
};

// Over a run's UI and the stream its messages go to (standard output for
// terminal::StdUI(), standard error for terminal::StdErrUI()).
class HostUI {
 public:
  HostUI(terminal::UI& ui, std::ostream& messages) : ui_(ui), messages_(messages) {}

  // Asks; true for "y" or "yes" in any letter case.
  bool Confirm(std::string_view tmpl, const base::Args& args = {});
  void Prompt(std::string_view tmpl, const base::Args& args = {});
  // A table printed to the message stream.
  std::unique_ptr<Table> NewTable(std::vector<std::string> headers);
  // Prints FAILED, "Incorrect Usage." and the help; the caller ends the run.
  void FailWithUsage(const UsageContext& context);

 private:
  terminal::UI& ui_;
  std::ostream& messages_;
};

}  // namespace hostkit
