#include "vpn/output_form.h"

#include "base/format.h"
#include "base/strings.h"

namespace vpn {

OutputChoice ReadOutputForm() {
  const std::string name = kOutputVariable;
  const std::string value = base::Env(kOutputVariable);
  if (value.empty() || value == "table") return {OutputForm::Table, {}};
  if (value == "json") return {OutputForm::Json, {}};
  return {OutputForm::Table,
          base::Error::New(base::Sprintf("Error: %s must be \"table\" or \"json\", not %q", {name, value}))};
}

}  // namespace vpn
