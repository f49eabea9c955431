// The REST request engine: the request form, the trace of an exchange and
// the reading of the service's answers. MultiCmd::doRequest is its entry.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "vpn/curl_loader.h"

namespace vpn {

// The error body of the VPN service.
struct UpdateServerError {
  std::string StatusText;
  std::string MoreInfo;
  std::string Message;
  std::string Exception;
};

// A JSON object whose statusText, moreInfo, message and exception, when
// present, are strings; anything else gives no record.
std::optional<UpdateServerError> decodeServerError(std::string_view body);

// The error text of an answer with a status of 400 or more; `endpoint` is
// the base address the request went to.
std::string errorReplyText(long status, std::string_view body, std::string_view endpoint);

// One request as the engine builds, traces and sends it.
struct Request {
  std::string Method;
  std::string URL;
  HeaderList Header;
  std::optional<std::string> Body;
};

// The compact JSON of `data`; no body without data. Invalid UTF-8 in a
// text becomes U+FFFD instead of failing.
std::optional<std::string> newRequestBody(const nlohmann::ordered_json* data);

// "-H 'Name: value'" for every header, joined by single spaces.
std::string getHeadersForCurl(const Request& request);

// The request as the trace shows it: credential header values and every
// "psk" of the body masked.
Request sanitize(const Request& request);

// "curl -s -L -X METHOD HEADERS DATA URL" of a sanitized request.
std::string curlLine(const Request& sanitized);

// The HTTP/1.1 wire form: request line, Host, User-Agent, Content-Length
// when there is a body, the headers, a blank line and the body.
std::string requestWireForm(const Request& sanitized, const URLParts& url);

// The answer's status line and headers as received, then its body, both
// masked.
std::string responseWireForm(const Reply& reply);

// Writes one trace entry followed by an empty line.
void debug(std::string_view text);

}  // namespace vpn
