/*
 * Sends one HTTP request through the libcurl engine and follows redirects by hand. Each pass of
 * the loop builds its own copy of the request for that hop and removes the origin-bound headers
 * when the hop's origin differs from the first URL's. After the exchange, a timeout, a transport
 * failure or a body read error is turned into an error, and each hop is traced with its secrets
 * masked. A redirect answer is then checked against the limits on count, downgrade and secret
 * bodies before the method, body and URL for the next hop are set. The original request stays the
 * source of the secrets, deadline and credential checks.
 */
#include "http/client.h"

#include <algorithm>
#include <string_view>

#include "base/format.h"
#include "http/curl_loader.h"
#include "http/redaction.h"
#include "trace/trace.h"

namespace http {
namespace {

// The eleventh redirect answer in a row ends Send with "stopped after 10 redirects".
constexpr int kMaxRedirects = 10;

// The service's credentials: they belong to the origin they were made for.
constexpr std::string_view kOriginBoundHeaders[] = {"X-Auth-Token", "X-Auth-Project-Id"};

// Any other status, and a redirect that has no Location, is returned as the final answer.
bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Removes every header whose name matches exactly; the comparison is case-sensitive.
void DropHeader(Request& request, std::string_view name) {
  std::erase_if(request.header, [&](const auto& h) { return h.first == name; });
}

// The URL may hold a password, and the reason may quote the URL.
base::Error TransportError(const Request& request, const std::string& message) {
  return base::Error::New(
      request.secrets.Mask(base::Sprintf("%s %q: %s", {request.method, request.url, message})));
}

// Looks at the original request, not the current hop, so headers dropped on a hop still count.
bool HoldsCredentials(const Request& request) {
  return !base::UrlPassword(request.url).empty() ||
         std::any_of(request.header.begin(), request.header.end(), [](const auto& h) {
           return IsCredentialHeader(h.first) ||
                  std::find(std::begin(kOriginBoundHeaders), std::end(kOriginBoundHeaders), h.first) !=
                      std::end(kOriginBoundHeaders);
         });
}

}  // namespace

const base::Error& ErrReadingBody() {
  static const base::Error kErr = base::Error::New("the answer's body could not be read");
  return kErr;
}

const base::Error& ErrTimedOut() {
  static const base::Error kErr = base::Error::New("the exchange took longer than its limit");
  return kErr;
}

base::Expected<std::unique_ptr<Client>> Client::Open(TrustedCertificates trusted) {
  auto curl = Curl::Open(std::move(trusted));
  if (!curl) return curl.GetError();
  return std::unique_ptr<Client>(new Client(std::move(*curl)));
}

Client::Client(std::unique_ptr<Curl> curl) : curl_(std::move(curl)) {}
Client::~Client() = default;

base::Error Client::Check(const Request& request) const {
  if (auto url = curl_->ParseURL(request.url); !url) return url.GetError();
  return CheckRequest(request);
}

base::Expected<Reply> Client::Send(const Request& request) const {
  const Curl& curl = *curl_;
  auto parsed = curl.ParseURL(request.url);
  if (!parsed) return parsed.GetError();
  URLParts url = std::move(*parsed);

  // Masking a large answer costs as much as decoding it: skip it when nothing is traced.
  const bool tracing = !trace::Discarding();
  if (tracing) Debug(CurlLine(Sanitize(request)));

  // Fixed to the first URL. For a chain A→B→A, the tokens are dropped on B and sent again on the
  // second visit to A, because each hop starts from a fresh copy.
  const std::string origin = url.Origin();
  Request hop = request;
  for (int redirects = 0;; ++redirects) {
    Request sent = hop;
    if (url.Origin() != origin) {
      for (auto name : kOriginBoundHeaders) DropHeader(sent, name);
    }
    // The request is traced as it went out, before its answer; one that never
    // went out, as it was handed over.
    bool traced = false;
    HeadSink trace_head;
    if (tracing) {
      // When tracing is off the sink stays empty, so Perform never asks libcurl for the outgoing
      // head.
      trace_head = [&](std::string_view head) {
        traced = true;
        Debug(request.secrets.Mask(RequestWireForm(head, Sanitize(sent), url)));
      };
    }
    Exchange exchange =
        curl.Perform(sent.method, url, sent.header, sent.body, request.deadline.at, trace_head);
    if (tracing && !traced) Debug(request.secrets.Mask(RequestWireForm("", Sanitize(sent), url)));
    // A partial answer is traced only if its head arrived. The limit reads as, for example, "1
    // second" or "30 seconds".
    if (exchange.timed_out) {
      if (tracing && exchange.answered) TraceResponse(exchange.answer, request.secrets, request.mask_body);
      const long seconds = static_cast<long>(request.deadline.limit.count());
      return base::Error::Wrap(
          TransportError(sent, base::Sprintf("no complete answer within %d %s",
                                             {seconds, seconds == 1 ? "second" : "seconds"}))
              .Message(),
          ErrTimedOut());
    }
    // No complete head arrived, so the service never answered this hop.
    if (exchange.error && !exchange.answered) return TransportError(sent, exchange.error.Message());
    if (tracing) TraceResponse(exchange.answer, request.secrets, request.mask_body);
    // The head arrived but the body failed, for example by growing too large.
    if (exchange.error) {
      return base::Error::Wrap(request.secrets.Mask(exchange.error.Message()), ErrReadingBody());
    }

    Reply reply = std::move(exchange.answer);
    if (!IsRedirect(reply.status_code) || reply.location.empty()) return reply;
    if (redirects == kMaxRedirects) {
      return TransportError(hop, base::Sprintf("stopped after %d redirects", {kMaxRedirects}));
    }
    auto next_url = curl.ParseURL(reply.location);
    if (!next_url) return TransportError(hop, next_url.GetError().Message());
    const URLParts& next = *next_url;
    long status = reply.status_code;
    // 307 and 308 always keep the method and body. 301, 302 and 303 turn any method other than GET
    // or HEAD into a GET with no body, so POST followed by a 303 becomes GET.
    const bool keeps_body =
        !((status == 301 || status == 302 || status == 303) && hop.method != "GET" && hop.method != "HEAD");
    // Plain http would carry the token, or a key, in the clear.
    if (url.scheme == "https" && next.scheme == "http" &&
        (HoldsCredentials(request) || request.secret_body)) {
      return TransportError(hop, "refused to follow a redirect from https to http");
    }
    // A body marked secret may follow redirects only within the first origin.
    if (keeps_body && hop.body && request.secret_body && next.Origin() != origin) {
      return TransportError(hop, "refused to send a body that holds a secret to another origin");
    }
    // url holds the parsed form used for the next exchange; hop.url keeps the Location text for
    // error messages.
    url = next;
    hop.url = reply.location;
    if (!keeps_body) {
      hop.method = "GET";
      hop.body.reset();
      // Without a body, its Content-Type would describe nothing.
      DropHeader(hop, "Content-Type");
    }
  }
}

}  // namespace http
