// One exchange with a service: the request checked, sent, redirects
// followed by the engine itself, and every hop traced with its secrets
// masked.
#pragma once

#include <utility>

#include "base/error.h"
#include "http/curl_loader.h"
#include "http/request.h"

namespace http {

// The cause of an error whose answer's head arrived but whose body could
// not be read; any other error of Send is a transport failure, worded
// "METHOD "URL": reason".
const base::Error& ErrReadingBody();

// Checks `request` before anything is sent: a URL the client reads, then
// the method and header fields. The error is the bare reason.
base::Error Check(const Curl& curl, const Request& request);

// Sends a checked request and reads the final answer. Redirects are
// followed here, not by the client, so that the credentials never travel
// to another origin.
std::pair<Reply, base::Error> Send(const Curl& curl, const Request& request);

}  // namespace http
