// One request as the engine builds, checks, traces and sends it, and the
// wire forms the trace shows.
#pragma once

#include <optional>
#include <string>

#include "base/deadline.h"
#include "base/error.h"
#include "base/secrets.h"
#include "http/message.h"
#include "http/redaction.h"

namespace http {

struct Request {
  std::string method;
  std::string url;
  HeaderList header;
  std::optional<std::string> body;
  // Values no trace line or error may show, wherever they turn up.
  base::Secrets secrets;
  // The body holds a secret: it never follows a redirect to another origin.
  bool secret_body = false;
  // When the whole exchange must be over, redirects included; its error
  // names the limit it was made of.
  base::Deadline deadline{};
  // How the trace shows a body, sent or received: the caller's rule for the
  // members whose values no trace shows. Without one, only the secrets are
  // masked.
  BodyMask mask_body = nullptr;
};

// A method and headers the HTTP layer can send as they are; the message
// names a header but never shows its value.
base::Error CheckRequest(const Request& request);

// `word` as one word of a POSIX shell: as it is when it holds only
// characters the shell takes literally, else in single quotes.
std::string ShellQuote(std::string_view word);

// "-H 'Name: value'" for every header, joined by single spaces.
std::string GetHeadersForCurl(const Request& request);

// The request as the trace shows it: credential header values and every
// key member of the body masked, and every secret wherever it stands.
Request Sanitize(const Request& request);

// "curl -s -L -X METHOD HEADERS DATA URL" of a sanitized request.
std::string CurlLine(const Request& sanitized);

// The request as it went out: its head as the transfer wrote it
// (`sent_head`: request line, header lines and the blank line, in their
// order, with the length sent) with credential values and secrets masked,
// then the sanitized body. Without a head (nothing went out) the request
// line to `url` and the sanitized request's own headers stand for it.
std::string RequestWireForm(std::string_view sent_head, const Request& sanitized, const URLParts& url);

// The answer's status line and headers as received, then its body, both
// masked, with control bytes shown escaped: the answer is the service's
// text and must not steer the terminal that shows the trace.
std::string ResponseWireForm(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body);
// The same passed on to `write` in pieces, the body masked and escaped piece
// by piece: the trace of a large answer is never made whole.
void WriteResponseWireForm(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body,
                           const PieceSink& write);
// Writes ResponseWireForm as one trace entry (as Debug does), in pieces.
void TraceResponse(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body);

// Writes one trace entry followed by an empty line.
void Debug(std::string text);

}  // namespace http
