// One request as the engine builds, checks, traces and sends it, and the
// wire forms the trace shows.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "base/secrets.h"
#include "http/message.h"

namespace http {

// The HTTP method of a request.
struct Action {
  std::string text;
  const std::string& String() const { return text; }
};

// What a caller learns of an answer; the body has been read already.
struct Response {
  long StatusCode = 0;
  std::string Body;
};

struct Request {
  std::string Method;
  std::string URL;
  HeaderList Header;
  std::optional<std::string> Body;
  // Values no trace line or error may show, wherever they turn up.
  base::Secrets secrets;
  // The body holds a secret: it never follows a redirect to another origin.
  bool secretBody = false;
};

// A method and headers the HTTP layer can send as they are; the message
// names a header but never shows its value.
base::Error checkRequest(const Request& request);

// `word` as one word of a POSIX shell: as it is when it holds only
// characters the shell takes literally, else in single quotes.
std::string shellQuote(std::string_view word);

// "-H 'Name: value'" for every header, joined by single spaces.
std::string getHeadersForCurl(const Request& request);

// The request as the trace shows it: credential header values and every
// "psk" of the body masked, and every secret wherever it stands.
Request sanitize(const Request& request);

// "curl -s -L -X METHOD HEADERS DATA URL" of a sanitized request.
std::string curlLine(const Request& sanitized);

// The HTTP/1.1 wire form: request line, Host, User-Agent, Content-Length
// when there is a body, the headers, a blank line and the body.
std::string requestWireForm(const Request& sanitized, const URLParts& url);

// The answer's status line and headers as received, then its body, both
// masked, with control bytes shown escaped: the answer is the service's
// text and must not steer the terminal that shows the trace.
std::string responseWireForm(const Reply& reply, const base::Secrets& secrets);

// Writes one trace entry followed by an empty line.
void debug(std::string text);

}  // namespace http
