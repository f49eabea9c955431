// The answer of the service written as one JSON document for programs
// (CF_VPN_OUTPUT=json): the objects whole, as the service sent them, but
// never a pre-shared key and never a secret of the run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/secrets.h"
#include "vpn/answer.h"
#include "vpn/kinds.h"

namespace vpn {

// Writes the checked answer through `write`, in pieces of about
// kJsonPiece bytes (a large list never waits whole in memory): for a list
// the objects of every list it holds as one array, otherwise the object.
// With `only_when_shown` (a deletion) an object the table would not show
// writes nothing.
inline constexpr size_t kJsonPiece = size_t{1} << 20;
void WriteJsonAnswer(const Answer& answer, const Kind& kind, bool only_when_shown,
                     const base::Secrets& secrets, bool indent,
                     const std::function<void(std::string_view piece)>& write);

}  // namespace vpn
