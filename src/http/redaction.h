// Masking of credentials and pre-shared keys in the trace of a REST
// exchange. The request sent and the answer processed keep their values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/secrets.h"

namespace http {

using base::kRedactionMask;

// X-Auth-Token and Authorization, in any letter case.
bool IsCredentialHeader(std::string_view name);

// Writes a body as the trace shows it through `write`, in pieces, with
// `secrets` masked and the values of the members that hold a key: the
// caller's rule, as only it knows its service's bodies.
using PieceSink = std::function<void(std::string_view piece)>;
using BodyMask = void (*)(std::string_view body, const base::Secrets& secrets, const PieceSink& write);

// The body as `mask` shows it, whole; without a rule, with `secrets` masked.
std::string MaskBody(std::string_view body, const base::Secrets& secrets, BodyMask mask);

// Header lines ("Name: value" with their line ends) with credential values
// masked, and then `secrets` (a value on its own, where a short secret may
// stand whole); a status line and other lines stay as they are.
std::string MaskHeaderLines(std::string_view lines, const base::Secrets& secrets = {});

}  // namespace http
