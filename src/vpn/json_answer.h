// The answer of the service written as one JSON document for programs
// (CF_VPN_OUTPUT=json): the objects whole, as the service sent them, but
// never a pre-shared key and never a secret of the run.
#pragma once

#include <string>
#include <string_view>

#include "base/secrets.h"
#include "vpn/answer.h"
#include "vpn/kinds.h"

namespace vpn {

// Appends the checked answer to `out`: for a list the objects of every list
// it holds as one array, otherwise the object. With `only_when_shown` (a
// deletion) an object the table would not show adds nothing.
void WriteJsonAnswer(std::string& out, const Answer& answer, const Kind& kind, bool only_when_shown,
                     const base::Secrets& secrets, bool indent);

}  // namespace vpn
