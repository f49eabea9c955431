/*
 * Turns the output settings into choices. ReadOutputForm maps the output variable's text to a
 * form, and ReadTableChoice turns the columns and width settings into a TableChoice, returning the
 * first error it meets.
 */
#include "vpn/output_form.h"

#include <climits>
#include <string>
#include <utility>

#include "base/format.h"
#include "terminal/width.h"

namespace vpn {

OutputChoice ReadOutputForm(std::string_view value) {
  // An unknown value still yields Table alongside the error.
  if (value.empty() || value == "table") return {OutputForm::Table, {}};
  if (value == "json") return {OutputForm::Json, {}};
  if (value == "detail") return {OutputForm::Detail, {}};
  return {OutputForm::Table,
          base::Error::New(base::Sprintf("Error: %s must be \"table\", \"json\" or \"detail\", not %q",
                                         {std::string(kOutputVariable), std::string(value)}))};
}

base::Expected<TableChoice> ReadTableChoice(const answer::Layout& layout, std::string_view what,
                                            const Settings& settings) {
  TableChoice choice;
  // Empty columns leave choice.columns unset, which keeps the layout's own columns.
  if (const std::string& columns = settings.columns; !columns.empty()) {
    auto chosen = answer::ChooseColumns(columns, layout, kColumnsVariable, what);
    if (!chosen) return chosen.GetError();
    choice.columns.emplace(std::move(*chosen));
  }
  const std::string& width = settings.width;
  if (width.empty()) return choice;
  if (width == "fit") {
    // "fit" takes the width from terminal::OutputColumns given the terminal's column setting.
    choice.width = terminal::OutputColumns(settings.terminal_columns);
    return choice;
  }
  // The index points at the first non-zero digit. A width of only zeros finds none and is
  // rejected, so 0 is refused.
  const size_t digits = width.find_first_not_of('0');
  if (width.find_first_not_of("0123456789") != std::string::npos || digits == std::string::npos) {
    return base::Error::New(base::Sprintf("Error: %s must be \"fit\" or a number of columns above 0, not %q",
                                          {std::string(kWidthVariable), width}));
  }
  // Beyond a billion columns every table fits.
  choice.width = width.size() - digits > 9 ? INT_MAX : std::stoi(width.substr(digits));
  return choice;
}

}  // namespace vpn
