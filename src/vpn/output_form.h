// How a run writes the service's answers: tables for people (the default)
// or one JSON document for programs, chosen by CF_VPN_OUTPUT.
#pragma once

#include <utility>

#include "base/error.h"

namespace vpn {

enum class OutputForm { Table, Json };

// The variable that chooses it (getCfEnvVarName("OUTPUT")).
inline constexpr const char* kOutputVariable = "CF_VPN_OUTPUT";

// CF_VPN_OUTPUT: unset, "" or "table" gives Table, "json" gives Json; any
// other value gives Table and an error naming the allowed values.
std::pair<OutputForm, base::Error> ReadOutputForm();

// Whether a run's messages go to standard error: any form but the table,
// a value that is no choice included (its failure goes there).
bool MessagesOnStandardError();

}  // namespace vpn
