// Masking of credentials and pre-shared keys in the trace of a REST
// exchange. The request sent and the answer processed keep their values.
#pragma once

#include <string>
#include <string_view>

#include "base/secrets.h"

namespace http {

using base::kRedactionMask;

// X-Auth-Token and Authorization, in any letter case.
bool IsCredentialHeader(std::string_view name);

// Whether a member of that name holds a key, whose value is never shown:
// the caller's rule, as only it knows its service's members.
using KeyMemberRule = bool (*)(std::string_view name);

// A body as the trace shows it, with `secrets` masked. JSON is re-written
// only when it held a key member (`key_member`), whose value is masked; any
// other text keeps its form except that the values after such member names
// are masked, so broken JSON leaks no key either.
std::string MaskBody(std::string_view body, const base::Secrets& secrets, KeyMemberRule key_member);

// Header lines ("Name: value" with their line ends) with credential values
// masked, and then `secrets` (a value on its own, where a short secret may
// stand whole); a status line and other lines stay as they are.
std::string MaskHeaderLines(std::string_view lines, const base::Secrets& secrets = {});

}  // namespace http
