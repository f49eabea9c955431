// The HTTP client: libcurl, opened at the first request so that start-up
// never loads the network stack, and one HTTP exchange over it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace http {

// Sent with every request and shown in the trace's request line block.
inline constexpr std::string_view kUserAgent = "vpn-plugin";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The parts of an absolute URL that the engine needs.
struct URLParts {
  std::string Normalized;  // what is handed to the client
  std::string Scheme;      // lower case
  std::string Host;        // lower case, IPv6 in brackets
  std::string Port;        // explicit or the scheme's default
  std::string HostHeader;  // host, plus ":port" when not the scheme's default
  std::string RequestURI;  // path, plus "?" and the query when there is one

  // Scheme, host and port: credentials never cross a change of it.
  std::string Origin() const { return Scheme + "://" + Host + ":" + Port; }
};

// One answer as it came off the wire.
struct Reply {
  long StatusCode = 0;
  std::string Head;      // status line and header lines as received, blank line included
  std::string Body;      // decoded when the server used a content encoding
  std::string Location;  // absolute redirect target, empty when none
};

// The result of one exchange. `Error` without `Answered` is a transport
// failure; with `Answered` the head arrived but the body could not be read.
struct Exchange {
  Reply Answer;
  bool Answered = false;
  base::Error Error;
};

class CurlApi;

class Curl {
 public:
  // Loads libcurl.so.4; the error reads "cannot load libcurl: ...".
  static std::pair<std::unique_ptr<Curl>, base::Error> Open();
  ~Curl();
  Curl(const Curl&) = delete;
  Curl& operator=(const Curl&) = delete;

  // Parses an absolute http or https URL.
  std::pair<URLParts, base::Error> ParseURL(const std::string& url) const;

  // Sends one request and reads the whole answer; redirects are not followed.
  Exchange Perform(const std::string& method, const URLParts& url, const HeaderList& headers,
                   const std::optional<std::string>& body) const;

 private:
  explicit Curl(std::unique_ptr<CurlApi> api);
  std::unique_ptr<CurlApi> api_;
};

}  // namespace http
