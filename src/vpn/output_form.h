// How a run writes the service's answers: tables for people (the default)
// or one JSON document for programs, chosen by CF_VPN_OUTPUT.
#pragma once

#include <utility>

#include "base/error.h"

namespace vpn {

enum class OutputForm { Table, Json };

// CF_VPN_OUTPUT: unset, "" or "table" gives Table, "json" gives Json; any
// other value gives Table and an error naming the allowed values.
std::pair<OutputForm, base::Error> readOutputForm();

}  // namespace vpn
