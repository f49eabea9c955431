#include "vpn/output_form.h"

#include "base/format.h"
#include "base/strings.h"
#include "cli/options.h"

namespace vpn {

std::pair<OutputForm, base::Error> readOutputForm() {
  const std::string name = cli::getCfEnvVarName("OUTPUT");
  const std::string value = base::Env(name.c_str());
  if (value.empty() || value == "table") return {OutputForm::Table, {}};
  if (value == "json") return {OutputForm::Json, {}};
  return {OutputForm::Table,
          base::Error::New(base::Sprintf("Error: %s must be \"table\" or \"json\", not %q", {name, value}))};
}

}  // namespace vpn
