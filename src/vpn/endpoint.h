// The URL check of CF_VPN_ENDPOINT. The service address and the token are
// MultiCmd's (endpoint.cc).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vpn {

// Checks `raw` the way a URL parser reads it: control characters, the
// "scheme:" start, the host and port of an authority, and "%" escapes.
// On success `scheme` holds the scheme as written. The error reads
// parse "RAW": reason.
base::Error ParseUrlScheme(std::string_view raw, std::string& scheme);

// Paths are appended to the endpoint: a query or a fragment in it would
// change the request's target, so it is refused.
base::Error CheckEndpointTarget(std::string_view endpoint);

// CF_VPN_ENDPOINT; "" when unset or empty.
std::string EndpointOverride();

// Where requests go when no endpoint overrides it: "https://" + the
// service's host prefix + the API host + ":443".
std::string DefaultRequestBase(std::string_view api_endpoint);

}  // namespace vpn
