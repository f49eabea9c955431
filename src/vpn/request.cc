/*
 * Runs one REST exchange with the VPN service and prints the decoded answer. MultiCmd::doRequest
 * builds the request from the action, path and optional body, adding the bearer token and space
 * GUID as headers. It validates the method and headers, traces a masked curl line, then sends the
 * request. Redirects are followed by hand, stripping credentials on other origins and going at
 * most kMaxRedirects hops. An answer of 400 or more becomes an error through errorReplyText;
 * otherwise the JSON is parsed, filtered by hide_fields and printed as a table. Faults in building
 * the request, or in a success body, abort the run through Fail, while transport and status
 * failures are returned.
 */
#include "vpn/request.h"

#include <algorithm>
#include <cstdlib>

#include "base/format.h"
#include "i18n/translate.h"
#include "terminal/trace.h"
#include "terminal/ui.h"
#include "vpn/display.h"
#include "vpn/multi_cmd.h"
#include "vpn/trace_mask.h"

namespace vpn {
namespace {

using i18n::T;

// Counts the redirects actually followed: ten hops are made, and an eleventh redirect answer ends
// the exchange with an error.
constexpr int kMaxRedirects = 10;

[[noreturn]] void Fail(const std::string& text) {
  terminal::StdUI().Failed("%s", {text});
  // Reached only if Failed were to return, which keeps the [[noreturn]] promise.
  std::abort();  // Failed never returns
}

// RFC 9110 token characters, the alphabet of methods and header names.
bool IsToken(std::string_view s) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

// A method and headers the HTTP layer can send as they are; the message
// names the header but never shows its value.
base::Error checkRequest(const Request& request) {
  // An empty method fails too, because IsToken rejects the empty string.
  if (!IsToken(request.Method)) return base::Error::New(base::Sprintf("invalid method %q", {request.Method}));
  for (const auto& [name, value] : request.Header) {
    if (!IsToken(name)) return base::Error::New(base::Sprintf("invalid header field name %q", {name}));
    // The explicit length of 3 keeps the NUL byte in the set; a plain "\r\n\0" literal would end
    // at the NUL and test only CR and LF.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return base::Error::New(base::Sprintf("invalid header field value for %q", {name}));
    }
  }
  return base::Error();
}

// Only these five statuses count as redirects; 300 and 304 are final answers.
bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void dropHeader(Request& request, std::string_view name) {
  // Removes every header with exactly this name; the comparison is case-sensitive.
  std::erase_if(request.Header, [&](const auto& h) { return h.first == name; });
}

// The decoder's message without its library prefix and without the text it
// last read, which may hold a pre-shared key of the answer.
std::string decodeMessage(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  // Drops a prefix such as "[json.exception.parse_error.101] " up to and including its "] ".
  if (what.starts_with("[json.exception.")) {
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  // When there is no "; last read:", find returns npos and the whole message is kept.
  return std::string(what.substr(0, what.find("; last read:")));
}

base::Error transportError(const Request& request, const std::string& message) {
  return base::Error::New(base::Sprintf("%s %q: %s", {request.Method, request.URL, message}));
}

}  // namespace

// Parsing with exceptions turned off marks bad JSON as discarded instead of throwing.
std::optional<UpdateServerError> decodeServerError(std::string_view body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  UpdateServerError record;
  const std::pair<const char*, std::string*> fields[] = {{"statusText", &record.StatusText},
                                                         {"moreInfo", &record.MoreInfo},
                                                         {"message", &record.Message},
                                                         {"exception", &record.Exception}};
  for (const auto& [key, field] : fields) {
    auto it = doc.find(key);
    if (it == doc.end()) continue;
    // One field that is present but not a string rejects the whole record, and the caller falls
    // back to the generic text. Absent fields stay empty.
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return record;
}

std::string errorReplyText(long status, std::string_view body, std::string_view endpoint) {
  auto record = decodeServerError(body);
  // With no service record to read, the raw body is shown, but only after MaskBody.
  if (!record) {
    return T(
        "Unexpected response using service endpoint {{.Endpoint}}, error code = {{.ErrCode}}, message = "
        "{{.ErrMsg}}",
        {{"Endpoint", endpoint}, {"ErrCode", status}, {"ErrMsg", MaskBody(body)}});
  }
  // Only the message field is shown; it is empty when the object has no message.
  std::string text = record->Message;
  if (status == 401)
    text += T("\nUNAUTHORIZED. Containers are not ready or the container network may be down.");
  return text;
}

std::optional<std::string> newRequestBody(const nlohmann::ordered_json* data) {
  if (!data) return std::nullopt;
  // An indent of -1 gives compact output, and the replace handler substitutes U+FFFD for bytes
  // that are not UTF-8 instead of throwing.
  return data->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string getHeadersForCurl(const Request& request) {
  std::string out;
  for (const auto& [name, value] : request.Header) {
    if (!out.empty()) out += ' ';
    out += base::Sprintf("-H '%s: %s'", {name, value});
  }
  return out;
}

Request sanitize(const Request& request) {
  Request copy = request;
  for (auto& [name, value] : copy.Header) {
    // Credential headers keep their names and lose their values.
    if (IsCredentialHeader(name)) value = std::string(kRedactionMask);
  }
  if (copy.Body) copy.Body = MaskBody(*copy.Body);
  return copy;
}

std::string curlLine(const Request& sanitized) {
  // With no body, this part is empty and the line keeps two spaces where it would have gone.
  std::string data = sanitized.Body ? base::Sprintf("--data '%s'", {*sanitized.Body}) : "";
  return base::Sprintf("curl -s -L -X %s %s %s %s",
                       {sanitized.Method, getHeadersForCurl(sanitized), data, sanitized.URL});
}

std::string requestWireForm(const Request& sanitized, const URLParts& url) {
  // The request line takes its path from the parsed URL, not from the URL string.
  std::string out = sanitized.Method + " " + url.RequestURI + " HTTP/1.1\r\n";
  out += "Host: " + url.HostHeader + "\r\n";
  out += "User-Agent: " + std::string(kUserAgent) + "\r\n";
  if (sanitized.Body) out += "Content-Length: " + std::to_string(sanitized.Body->size()) + "\r\n";
  for (const auto& [name, value] : sanitized.Header) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (sanitized.Body) out += *sanitized.Body;
  return out;
}

std::string responseWireForm(const Reply& reply) {
  // Both the status line and the headers pass through MaskHeaderLines before the masked body is
  // added.
  return MaskHeaderLines(reply.Head) + MaskBody(reply.Body);
}

void debug(std::string_view text) { trace::Logger().Printf("%s\n\n", {text}); }

std::pair<std::optional<Response>, base::Error> MultiCmd::doRequest(
    const Action& action, const std::string& path, nlohmann::json* response,
    const nlohmann::ordered_json* data, int listFlag, const std::string& objType) {
  auto [token, tokenErr] = getBearerToken();
  if (tokenErr) Fail(T("Error on creating request: {{.Err}}", {{"Err", tokenErr}}));
  const std::string baseAddress = requestBase();

  Request request;
  request.Method = action.String();
  // The path is appended after "/v3/vpns", so it is expected to begin with a slash or a query.
  request.URL = base::Sprintf("%s/v3/vpns%s", {baseAddress, path});
  try {
    request.Body = newRequestBody(data);
  } catch (const nlohmann::json::exception& e) {
    Fail(T("Error on marshalling data into JSON: {{.Err}}", {{"Err", e.what()}}));
  }

  auto [curl, loadErr] = Curl::Open();
  // A failure to load the HTTP client is returned to the caller rather than aborting the run.
  if (loadErr) return {std::nullopt, loadErr};
  auto [url, urlErr] = curl->ParseURL(request.URL);
  if (urlErr) Fail(T("Error on creating request: {{.Err}}", {{"Err", urlErr}}));

  // Replaces any headers set so far; the token and space GUID are inserted here, so the check
  // below also catches a CR, LF or NUL inside them.
  request.Header = {
      {"Accept", "application/json"}, {"X-Auth-Token", token}, {"X-Auth-Project-Id", spaceGuid}};
  if (data) request.Header.emplace_back("Content-Type", "application/json");
  if (auto err = checkRequest(request)) Fail(T("Error on creating request: {{.Err}}", {{"Err", err}}));

  // Masking a large answer costs as much as decoding it: skip it when nothing is traced.
  const bool tracing = !trace::Discarding();
  // Traced once, before any hop, with the original method and body.
  if (tracing) debug(curlLine(sanitize(request)));

  // Redirects are followed here, not by the client, so that the credentials
  // never travel to another origin.
  const std::string origin = url.Origin();
  // `hop` carries the method, URL and body across redirects, while `request` is left as first
  // built.
  Request hop = request;
  Reply reply;
  for (int redirects = 0;; ++redirects) {
    // Credentials are dropped from a per-hop copy, so a later hop that returns to the first origin
    // sends them again.
    Request sent = hop;
    // `url` always holds the parsed URL of the hop about to be sent.
    if (url.Origin() != origin) {
      dropHeader(sent, "X-Auth-Token");
      dropHeader(sent, "X-Auth-Project-Id");
    }
    if (tracing) debug(requestWireForm(sanitize(sent), url));
    Exchange exchange = curl->Perform(sent.Method, url, sent.Header, sent.Body);
    // An exchange with no answer at all is a transport error; an answer that was received but then
    // failed is traced first and reported below as a body-reading error.
    if (exchange.Error && !exchange.Answered) {
      return {std::nullopt, transportError(sent, exchange.Error.Message())};
    }
    if (tracing) debug(responseWireForm(exchange.Answer));
    if (exchange.Error) {
      return {std::nullopt,
              base::Error::New(T("Error on reading response body: {{.Err}}", {{"Err", exchange.Error}}))};
    }
    reply = std::move(exchange.Answer);
    // A redirect status without a Location ends the loop and is treated as the final reply.
    if (!IsRedirect(reply.StatusCode) || reply.Location.empty()) break;
    if (redirects == kMaxRedirects) {
      return {std::nullopt,
              transportError(hop, base::Sprintf("stopped after %d redirects", {kMaxRedirects}))};
    }
    auto [next, nextErr] = curl->ParseURL(reply.Location);
    // Errors are named after `hop`, the request that was just answered.
    if (nextErr) return {std::nullopt, transportError(hop, nextErr.Message())};
    url = next;
    hop.URL = reply.Location;
    long status = reply.StatusCode;
    // A 301, 302 or 303 turns any method other than GET or HEAD into a body-less GET, for example
    // POST to GET; 307 and 308 keep both the method and the body.
    if ((status == 301 || status == 302 || status == 303) && hop.Method != "GET" && hop.Method != "HEAD") {
      hop.Method = "GET";
      hop.Body.reset();
      dropHeader(hop, "Content-Type");
    }
  }

  Response answer{reply.StatusCode, reply.Body};
  // The response is returned alongside the error, so the caller still sees the status and body.
  if (reply.StatusCode >= 400) {
    return {answer, base::Error::New(errorReplyText(reply.StatusCode, reply.Body, baseAddress))};
  }
  // With no place for the decoded answer, nothing is parsed or printed.
  if (!response) return {answer, base::Error()};
  try {
    *response = nlohmann::json::parse(reply.Body);
  } catch (const nlohmann::json::exception& e) {
    Fail(T("Error on umarshalling response body: {{.Err}}", {{"Err", decodeMessage(e)}}));
  }
  // Only an object is accepted; a JSON array or a scalar aborts the run.
  if (!response->is_object()) Fail(T("JSON was not understood!"));
  hide_fields(*response, listFlag, objType);
  // A listFlag of 1 prints the list table; any other value prints the single-object table.
  if (listFlag == 1) {
    printTable_list(*response, objType);
  } else {
    printTable(*response, objType);
  }
  return {answer, base::Error()};
}

}  // namespace vpn
