/*
 * Implements the host contract's console calls: questions go through the terminal UI's Ask, while
 * prompts, tables and the usage failure are written to the message stream.
 */
#include "hostkit/host_ui.h"

#include "base/strings.h"
#include "terminal/color.h"

namespace hostkit {

bool HostUI::Confirm(std::string_view tmpl, const base::Args& args) {
  // Lower-cased before comparing, so "Y" and "YES" count as yes.
  std::string answer = base::Lower(ui_.Ask(tmpl, args));
  return answer == "y" || answer == "yes";
}

void HostUI::Prompt(std::string_view tmpl, const base::Args& args) {
  messages_ << terminal::PromptColor(base::Sprintf(tmpl, args)) << "\n";
}

std::unique_ptr<Table> HostUI::NewTable(std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(messages_, std::move(headers));
}

void HostUI::FailWithUsage(const UsageContext& context) {
  messages_ << terminal::FailureColor("FAILED") << "\n";
  messages_ << "Incorrect Usage.\n"
            << "\n";
  messages_ << context.help;
  messages_ << "\n";
  messages_.flush();
  ui_.Flush();  // standard output too, when the messages go elsewhere
}

}  // namespace hostkit
