// Where the VPN service is (CF_VPN_ENDPOINT, -service-endpoint or the
// address beside the host's API) and the credential for each request.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/deadline.h"
#include "base/error.h"
#include "base/expected.h"
#include "cli/options.h"
#include "runtime/cf_tool.h"

namespace vpn {

// Checks `raw` the way a URL parser reads it: control characters, the
// "scheme:" start, the host and port of an authority, and "%" escapes.
// Returns the scheme as written; the error reads parse "RAW": reason.
base::Expected<std::string> ParseUrlScheme(std::string_view raw);

// Paths are appended to the endpoint: a query or a fragment in it would
// change the request's target, so it is refused.
base::Error CheckEndpointTarget(std::string_view endpoint);

// One check for every address of the service a user gives (CF_VPN_ENDPOINT,
// -service-endpoint): a URL (ParseUrlScheme) of scheme http or https, else
// "Invalid URL: ...", without a query or a fragment (CheckEndpointTarget).
base::Error CheckServiceEndpoint(std::string_view endpoint);

// The most a command's `cf oauth-token` and its exchange with the service may
// take together, from CF_VPN_TIMEOUT (`value`): a whole number of seconds,
// 0 for no limit, 300 when unset or empty. Any other value is an error
// naming the variable.
base::Expected<std::chrono::seconds> ExchangeTimeLimit(std::string_view value);

// Where requests go when no endpoint overrides it: "https://" + the
// service's host prefix + the API host + ":443".
std::string DefaultRequestBase(std::string_view api_endpoint);

// The default of -service-endpoint: the checked CF_VPN_ENDPOINT
// (`override_value`) when set, else "https://" + the service's host label +
// the login's API endpoint (`api_endpoint`, or the error of its read) after
// its first dot.
base::Expected<std::string> ServiceEndpoint(const std::string& override_value,
                                            const base::Expected<std::string>& api_endpoint);

// The base every request goes to: the service endpoint of the parsed
// options when one was set (`override_set`: CF_VPN_ENDPOINT, or
// -service-endpoint), without trailing slashes, else DefaultRequestBase of
// the login's API endpoint.
base::Expected<std::string> RequestBase(const cli::CommonOptions& common, bool override_set,
                                        const base::Expected<std::string>& api_endpoint);

// A fresh token from `cf oauth-token`; UNAUTHORIZED advice when there is none.
// `cf_file` is the Cloud Foundry file, whose tokens cf's trace must not show.
// The run's `deadline` bounds cf too: a cf still running when it passes is
// ended, and the error names the limit it was made of.
base::Expected<std::string> BearerToken(const base::Expected<std::string>& cf_file,
                                        const runtime::CfVariables& cf_variables,
                                        const base::Deadline& deadline);

}  // namespace vpn
