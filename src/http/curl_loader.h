// The HTTP client: libcurl, opened at the first request so that start-up
// never loads the network stack, and one HTTP exchange over it.
#pragma once

#include <chrono>
#include <functional>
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

// Given the request's head (request line, header lines, blank line) as the
// transfer wrote it.
using HeadSink = std::function<void(std::string_view head)>;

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
  // `on_head_sent`, when set, is given the head once it went out.
  Exchange Perform(const std::string& method, const URLParts& url, const HeaderList& headers,
                   const std::optional<std::string>& body,
                   std::optional<std::chrono::steady_clock::time_point> deadline,
                   const HeadSink& on_head_sent = nullptr) const;

 private:
  Curl(std::unique_ptr<CurlApi> api, TrustedCertificates trusted);
  std::unique_ptr<CurlApi> api_;
  TrustedCertificates trusted_;
};

}  // namespace http
