// The service address and the URL check of CF_VPN_ENDPOINT.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vpn {

// Checks `raw` the way a URL parser reads it: control characters, the
// "scheme:" start, the host and port of an authority, and "%" escapes.
// On success `scheme` holds the scheme as written. The error reads
// parse "RAW": reason.
base::Error parseUrlScheme(std::string_view raw, std::string& scheme);

// `text` without leading and trailing white space.
std::string trimSpace(std::string_view text);

}  // namespace vpn
