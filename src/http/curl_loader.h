// The HTTP client: libcurl, opened at the first request so that start-up
// never loads the network stack, and one HTTP exchange over it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"
#include "http/message.h"

namespace http {

class CurlApi;

class Curl {
 public:
  // Loads libcurl.so.4; the error reads "cannot load libcurl: ...".
  // `trusted` is where every server's certificate is checked against.
  static base::Expected<std::unique_ptr<Curl>> Open(TrustedCertificates trusted);
  ~Curl();
  Curl(const Curl&) = delete;
  Curl& operator=(const Curl&) = delete;

  // Parses an absolute http or https URL.
  base::Expected<URLParts> ParseURL(const std::string& url) const;

  // Sends one request and reads the whole answer; redirects are not followed.
  // With a deadline, the exchange is cut off when it passes (TimedOut).
  Exchange Perform(const std::string& method, const URLParts& url, const HeaderList& headers,
                   const std::optional<std::string>& body,
                   std::optional<std::chrono::steady_clock::time_point> deadline) const;

 private:
  Curl(std::unique_ptr<CurlApi> api, TrustedCertificates trusted);
  std::unique_ptr<CurlApi> api_;
  TrustedCertificates trusted_;
};

}  // namespace http
