// The plain values of one HTTP exchange: headers, the parts of a URL, an
// answer as it came off the wire.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "http/large_buffer.h"

namespace http {

// Sent with every request and shown in the trace's request line block.
inline constexpr std::string_view kUserAgent = "vpn-plugin";
// The encodings asked for, named here so that the trace shows what is sent.
inline constexpr std::string_view kAcceptEncoding = "deflate, gzip";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The parts of an absolute URL that the engine needs.
struct URLParts {
  std::string normalized;   // what is handed to the client
  std::string scheme;       // lower case
  std::string host;         // lower case, IPv6 in brackets
  std::string port;         // explicit or the scheme's default
  std::string host_header;  // host, plus ":port" when not the scheme's default
  std::string request_uri;  // path, plus "?" and the query when there is one

  // Scheme, host and port: credentials never cross a change of it.
  std::string Origin() const { return scheme + "://" + host + ":" + port; }
};

// One answer as it came off the wire.
struct Reply {
  long status_code = 0;
  std::string head;      // status line and header lines as received, blank line included
  LargeString body;      // decoded when the server used a content encoding
  std::string location;  // absolute redirect target, empty when none
};

// The result of one exchange. `Error` without `Answered` is a transport
// failure; with `Answered` the head arrived but the body could not be read.
// `TimedOut`: the exchange was cut off at its deadline.
struct Exchange {
  Reply answer;
  bool answered = false;
  bool timed_out = false;
  base::Error error;
};

// Where the certificates of the authorities a server's must come from, as
// the run read them (SSL_CERT_FILE, SSL_CERT_DIR); "" when unset: the
// system's.
struct TrustedCertificates {
  std::string file;
  std::string dir;  // searched before the system's directory
};

}  // namespace http
