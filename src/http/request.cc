/*
 * Checks a request before it is sent and renders both directions for the trace. Sanitize makes the
 * masked copy that CurlLine and RequestWireForm print. The answer goes through MaskHeaderLines and
 * is escaped piece by piece before it reaches a sink, either a string or the trace printer. Header
 * masking comes from redaction, so the same credential and secret rules apply to both directions.
 */
#include "http/request.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "http/redaction.h"
#include "trace/trace.h"

namespace http {
namespace {

// RFC 9110 token characters, the alphabet of methods and header names.
bool IsToken(std::string_view s) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

}  // namespace

base::Error CheckRequest(const Request& request) {
  if (!IsToken(request.method)) return base::Error::New(base::Sprintf("invalid method %q", {request.method}));
  for (const auto& [name, value] : request.header) {
    if (!IsToken(name)) return base::Error::New(base::Sprintf("invalid header field name %q", {name}));
    // CR, LF and NUL in a value could end the header line or the string early and put further
    // lines into the head; the three-byte view is needed because the literal holds a NUL.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return base::Error::New(base::Sprintf("invalid header field value for %q", {name}));
    }
  }
  return base::Error();
}

std::string ShellQuote(std::string_view word) {
  static constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@%+=:,./-_";
  // An empty word needs quotes too, else it would vanish from the command line.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // A quote cannot stand inside single quotes: it closes them, adds an escaped quote and
      // reopens them, so it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string GetHeadersForCurl(const Request& request) {
  std::string out;
  for (const auto& [name, value] : request.header) {
    if (!out.empty()) out += ' ';
    out += "-H " + ShellQuote(name + ": " + value);
  }
  return out;
}

Request Sanitize(const Request& request) {
  Request copy = request;
  for (auto& [name, value] : copy.header) {
    // Credential headers lose their whole value; the other headers keep theirs with only the
    // secrets masked.
    value = IsCredentialHeader(name) ? std::string(kRedactionMask) : request.secrets.Mask(value);
  }
  copy.url = request.secrets.Mask(copy.url);
  if (copy.body) copy.body = MaskBody(*copy.body, request.secrets, request.mask_body);
  return copy;
}

std::string CurlLine(const Request& sanitized) {
  // Without a body the data slot is empty, which leaves a double space in the line.
  std::string data = sanitized.body ? "--data " + ShellQuote(*sanitized.body) : "";
  return base::Sprintf(
      "curl -s -L -X %s %s %s %s",
      {ShellQuote(sanitized.method), GetHeadersForCurl(sanitized), data, ShellQuote(sanitized.url)});
}

std::string RequestWireForm(std::string_view sent_head, const Request& sanitized, const URLParts& url) {
  std::string out;
  if (!sent_head.empty()) {
    // The sent head is masked here because the transfer wrote the real values; the reconstruction
    // below uses the sanitized headers, which are already masked.
    out = MaskHeaderLines(sent_head, sanitized.secrets);
  } else {
    out = sanitized.method + " " + sanitized.secrets.Mask(url.request_uri) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : sanitized.header) out += name + ": " + value + "\r\n";
    out += "\r\n";
  }
  if (sanitized.body) out += *sanitized.body;
  return out;
}

namespace {

// Passes `text` on escaped, piece by piece, so that a large body is not
// escaped into a copy of its own first.
void WriteEscaped(std::string_view text, const PieceSink& write) {
  constexpr size_t kPiece = 1 << 16;
  while (!text.empty()) {
    size_t n = std::min(text.size(), kPiece);
    // Never split a character: its pieces alone would be escaped as invalid bytes.
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // A run of continuation bytes as long as the piece has no first byte to back onto, so the full
    // piece is cut instead.
    if (n == 0) n = std::min(text.size(), kPiece);
    write(base::EscapeControls(text.substr(0, n), false));
    text.remove_prefix(n);
  }
}

}  // namespace

void WriteResponseWireForm(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body,
                           const PieceSink& write) {
  const std::string head = MaskHeaderLines(reply.head, secrets);
  // Each line escaped on its own, so its line end stays a line end.
  for (size_t i = 0; i < head.size();) {
    // Only CRLF ends a line here; a bare LF stays inside its line and is escaped with it.
    size_t end = head.find("\r\n", i);
    if (end == std::string::npos) {
      WriteEscaped(std::string_view(head).substr(i), write);
      break;
    }
    WriteEscaped(std::string_view(head).substr(i, end - i), write);
    write("\r\n");
    i = end + 2;
  }
  // The body's pieces end between characters: each is escaped on its own.
  if (mask_body) {
    mask_body(reply.body, secrets, [&](std::string_view piece) { WriteEscaped(piece, write); });
  } else {
    WriteEscaped(secrets.Mask(reply.body), write);
  }
}

std::string ResponseWireForm(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body) {
  std::string out;
  WriteResponseWireForm(reply, secrets, mask_body, [&](std::string_view piece) { out += piece; });
  return out;
}

void TraceResponse(const Reply& reply, const base::Secrets& secrets, BodyMask mask_body) {
  trace::Printer& log = trace::Logger();
  WriteResponseWireForm(reply, secrets, mask_body, [&](std::string_view piece) { log.Write(piece); });
  log.Write("\n\n");
}

// Taken by value so that a caller can move a large entry in.
void Debug(std::string text) {
  // Appended in place: an entry may be as large as the answer.
  text += "\n\n";
  trace::Logger().Print(text);
}

}  // namespace http
