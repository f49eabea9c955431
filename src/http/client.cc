#include "http/client.h"

#include <algorithm>
#include <string_view>

#include "base/format.h"
#include "http/curl_loader.h"
#include "http/redaction.h"
#include "trace/trace.h"

namespace http {
namespace {

constexpr int kMaxRedirects = 10;

// The service's credentials: they belong to the origin they were made for.
constexpr std::string_view kOriginBoundHeaders[] = {"X-Auth-Token", "X-Auth-Project-Id"};

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void dropHeader(Request& request, std::string_view name) {
  std::erase_if(request.Header, [&](const auto& h) { return h.first == name; });
}

// The URL may hold a password, and the reason may quote the URL.
base::Error transportError(const Request& request, const std::string& message) {
  return base::Error::New(
      request.secrets.Mask(base::Sprintf("%s %q: %s", {request.Method, request.URL, message})));
}

bool HoldsCredentials(const Request& request) {
  return !base::UrlPassword(request.URL).empty() ||
         std::any_of(request.Header.begin(), request.Header.end(), [](const auto& h) {
           return IsCredentialHeader(h.first) ||
                  std::find(std::begin(kOriginBoundHeaders), std::end(kOriginBoundHeaders), h.first) !=
                      std::end(kOriginBoundHeaders);
         });
}

}  // namespace

const base::Error& ErrReadingBody() {
  static const base::Error err = base::Error::New("the answer's body could not be read");
  return err;
}

std::pair<std::unique_ptr<Client>, base::Error> Client::Open() {
  auto [curl, err] = Curl::Open();
  if (err) return {nullptr, err};
  return {std::unique_ptr<Client>(new Client(std::move(curl))), base::Error()};
}

Client::Client(std::unique_ptr<Curl> curl) : curl_(std::move(curl)) {}
Client::~Client() = default;

base::Error Client::Check(const Request& request) const {
  if (auto [url, urlErr] = curl_->ParseURL(request.URL); urlErr) return urlErr;
  return checkRequest(request);
}

std::pair<Reply, base::Error> Client::Send(const Request& request) const {
  const Curl& curl = *curl_;
  auto [url, urlErr] = curl.ParseURL(request.URL);
  if (urlErr) return {Reply(), urlErr};

  // Masking a large answer costs as much as decoding it: skip it when nothing is traced.
  const bool tracing = !trace::Discarding();
  if (tracing) debug(curlLine(sanitize(request)));

  const std::string origin = url.Origin();
  Request hop = request;
  for (int redirects = 0;; ++redirects) {
    Request sent = hop;
    if (url.Origin() != origin) {
      for (auto name : kOriginBoundHeaders) dropHeader(sent, name);
    }
    if (tracing) debug(request.secrets.Mask(requestWireForm(sanitize(sent), url)));
    Exchange exchange = curl.Perform(sent.Method, url, sent.Header, sent.Body);
    if (exchange.Error && !exchange.Answered)
      return {Reply(), transportError(sent, exchange.Error.Message())};
    if (tracing) debug(responseWireForm(exchange.Answer, request.secrets));
    if (exchange.Error) {
      return {Reply(), base::Error::Wrap(request.secrets.Mask(exchange.Error.Message()), ErrReadingBody())};
    }

    Reply reply = std::move(exchange.Answer);
    if (!IsRedirect(reply.StatusCode) || reply.Location.empty()) return {std::move(reply), base::Error()};
    if (redirects == kMaxRedirects) {
      return {Reply(), transportError(hop, base::Sprintf("stopped after %d redirects", {kMaxRedirects}))};
    }
    auto [next, nextErr] = curl.ParseURL(reply.Location);
    if (nextErr) return {Reply(), transportError(hop, nextErr.Message())};
    long status = reply.StatusCode;
    const bool keepsBody =
        !((status == 301 || status == 302 || status == 303) && hop.Method != "GET" && hop.Method != "HEAD");
    // Plain http would carry the token, or a key, in the clear.
    if (url.Scheme == "https" && next.Scheme == "http" && (HoldsCredentials(request) || request.secretBody)) {
      return {Reply(), transportError(hop, "refused to follow a redirect from https to http")};
    }
    if (keepsBody && hop.Body && request.secretBody && next.Origin() != origin) {
      return {Reply(), transportError(hop, "refused to send a body that holds a secret to another origin")};
    }
    url = next;
    hop.URL = reply.Location;
    if (!keepsBody) {
      hop.Method = "GET";
      hop.Body.reset();
      dropHeader(hop, "Content-Type");
    }
  }
}

}  // namespace http
