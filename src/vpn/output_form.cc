#include "vpn/output_form.h"

#include <climits>
#include <string>
#include <utility>

#include "base/format.h"
#include "base/strings.h"
#include "terminal/width.h"

namespace vpn {

OutputChoice ReadOutputForm() {
  const std::string name = kOutputVariable;
  const std::string value = base::Env(kOutputVariable);
  if (value.empty() || value == "table") return {OutputForm::Table, {}};
  if (value == "json") return {OutputForm::Json, {}};
  if (value == "detail") return {OutputForm::Detail, {}};
  return {OutputForm::Table,
          base::Error::New(base::Sprintf("Error: %s must be \"table\" or \"json\", not %q", {name, value}))};
}

base::Expected<TableChoice> ReadTableChoice(const answer::Layout& layout, std::string_view what) {
  TableChoice choice;
  if (const std::string columns = base::Env(kColumnsVariable); !columns.empty()) {
    auto chosen = answer::ChooseColumns(columns, layout, kColumnsVariable, what);
    if (!chosen) return chosen.GetError();
    choice.columns.emplace(std::move(*chosen));
  }
  const std::string width = base::Env(kWidthVariable);
  if (width.empty()) return choice;
  if (width == "fit") {
    choice.width = terminal::OutputColumns();
    return choice;
  }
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
