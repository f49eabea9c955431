// Masking of credentials and pre-shared keys in the trace of a REST
// exchange. The request sent and the answer processed keep their values.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/secrets.h"

namespace http {

using base::kRedactionMask;

// X-Auth-Token and Authorization, in any letter case.
bool IsCredentialHeader(std::string_view name);

// Replaces the value of every "psk" member, at any depth, by the mask;
// returns how many were replaced.
int MaskPsk(nlohmann::ordered_json& value);

// A body as the trace shows it. JSON is re-written only when it held a
// "psk" member; any other text keeps its form except that "psk": value
// pairs found in it are masked, so broken JSON leaks no key either.
std::string MaskBody(std::string_view body);

// Header lines ("Name: value" with their line ends) with credential values
// masked; a status line and other lines stay as they are.
std::string MaskHeaderLines(std::string_view lines);

}  // namespace http
