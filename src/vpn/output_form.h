// How a run writes the service's answers: tables for people (the default)
// or one JSON document for programs, chosen by CF_VPN_OUTPUT.
#pragma once

#include "base/error.h"

namespace vpn {

enum class OutputForm { Table, Json };

// The variable that chooses it (getCfEnvVarName("OUTPUT")).
inline constexpr const char* kOutputVariable = "CF_VPN_OUTPUT";

// The form a run's answers take, read once at start-up and passed down.
struct OutputChoice {
  OutputForm form = OutputForm::Table;
  // A value that is no choice: the run fails with it before anything else.
  base::Error error;

  // Whether the run's messages go to standard error: any form but the
  // table, a value that is no choice included (its failure goes there).
  bool MessagesOnStandardError() const { return form == OutputForm::Json || error; }
};

// CF_VPN_OUTPUT: unset, "" or "table" gives Table, "json" gives Json; any
// other value gives Table and an error naming the allowed values.
OutputChoice ReadOutputForm();

}  // namespace vpn
