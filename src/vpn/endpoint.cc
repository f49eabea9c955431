/*
 * Checks the service addresses a user gives, works out where requests go, reads the exchange time
 * limit and fetches a bearer token from cf. UrlProblem walks a raw address as a URL reader would:
 * scheme first, then fragment and query cut off, the authority checked by CheckAuthority,
 * CheckHost and CheckEscapes, then path and fragment escapes. ParseUrlScheme turns its reason into
 * an error and masks any quoted piece of the password, and CheckServiceEndpoint adds the scheme
 * and target rules that ServiceEndpoint applies to an override. Nothing is shared between calls.
 */
#include "vpn/endpoint.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>

#include "base/deployment.h"
#include "base/format.h"
#include "base/secrets.h"
#include "base/strings.h"
#include "cli/options.h"
#include "i18n/translate.h"
#include "runtime/cf_tool.h"
#include "terminal/color.h"
#include "trace/trace.h"
#include "vpn/settings.h"

namespace vpn {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a byte that IsHex accepts; `| 0x20` lowers a letter, so 'B' (0x42) becomes 'b' and gives
// 11.
int Unhex(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A byte that may stand unescaped in a host name.
bool HostByte(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  return std::string_view("-_.~!$&'()*+,;=:[]<>\"").find(c) != std::string_view::npos;
}

// Checks the "%" escapes of `s`; in a host also the bytes themselves.
std::string CheckEscapes(std::string_view s, bool host) {
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '%') {
      // An escape cut short at the end, such as a trailing "%4", is refused, and the quote shows
      // only the bytes that are there.
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
        return "invalid URL escape " + base::Quote(s.substr(i, 3));
      }
      // A host may only escape bytes outside ASCII, or "%" itself (IPv6 zones).
      if (host && Unhex(s[i + 1]) < 8 && s.substr(i, 3) != "%25") {
        return "invalid URL escape " + base::Quote(s.substr(i, 3));
      }
      i += 3;
      continue;
    }
    // Bytes of 0x80 and above pass unchecked in a host, as do all bytes outside a host.
    if (host && static_cast<unsigned char>(c) < 0x80 && !HostByte(c)) {
      return "invalid character " + base::Quote(s.substr(i, 1)) + " in host name";
    }
    ++i;
  }
  return "";
}

// ":" followed by digits only, or nothing.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string CheckHost(std::string_view host) {
  std::string_view port;
  // For a bracketed literal the port is whatever follows the last ']', so "[::1]:8080" gives
  // ":8080".
  if (!host.empty() && host[0] == '[') {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos) return "missing ']' in host";
    port = host.substr(close + 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    // Otherwise the last colon starts the port: "h:80" gives ":80", and "h:" gives ":", which
    // passes as an empty port.
    port = host.substr(colon);
  }
  if (!ValidOptionalPort(port)) return "invalid port " + base::Quote(port) + " after host";
  return CheckEscapes(host, true);
}

std::string CheckAuthority(std::string_view authority) {
  // The last '@' splits userinfo from host, so userinfo may hold '@' itself; a host error is
  // reported before any userinfo error.
  size_t at = authority.rfind('@');
  std::string err = CheckHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (!err.empty() || at == std::string_view::npos) return err;
  std::string_view userinfo = authority.substr(0, at);
  for (char c : userinfo) {
    if (!IsAlpha(c) && !IsDigit(c) &&
        std::string_view("-._:~!$&'()*+,;=%@").find(c) == std::string_view::npos) {
      return "net/url: invalid userinfo";
    }
  }
  return CheckEscapes(userinfo, false);
}

// The reason `raw` is no URL, or "" when it is one.
std::string UrlProblem(std::string_view raw, std::string& scheme) {
  for (char c : raw) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "net/url: invalid control character in URL";
  }
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (IsAlpha(c) || (i > 0 && (IsDigit(c) || c == '+' || c == '-' || c == '.'))) continue;
    if (c == ':' && i > 0) colon = i;
    break;
  }
  // An address without "scheme:" cannot name the service.
  if (colon == std::string_view::npos) return "missing protocol scheme";
  scheme = std::string(raw.substr(0, colon));

  std::string_view rest = raw.substr(colon + 1);
  std::string_view fragment;
  // The fragment is split off before the query, so a '?' after '#' stays inside the fragment.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  rest = rest.substr(0, rest.find('?'));
  if (rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    // The authority runs to its first '/'; with no '/' it is the whole rest, and the path is
    // empty.
    if (std::string err = CheckAuthority(authority.substr(0, slash)); !err.empty()) return err;
  }
  // Path escapes are checked only for an empty path or one starting with '/'; an opaque rest such
  // as "x:y" skips this check.
  if (rest.empty() || rest[0] == '/') {
    if (std::string err = CheckEscapes(rest, false); !err.empty()) return err;
  }
  return CheckEscapes(fragment, false);
}

}  // namespace

base::Expected<std::chrono::seconds> ExchangeTimeLimit(std::string_view value) {
  // Far above any sound answer of the service; it only frees a shell held by a stalled one.
  constexpr std::chrono::seconds kDefault{300};
  // Beyond it no deadline is near enough to matter, and the clock's sums stay in range.
  constexpr std::uint64_t kMaxSeconds = 1'000'000'000;
  // "0" passes the checks below as 0 seconds.
  if (value.empty()) return kDefault;
  // Signs, spaces and decimal points all fail here, so "-1" or " 5" is an error.
  if (!std::all_of(value.begin(), value.end(), IsDigit)) {
    return base::Error::New(
        base::Sprintf("Error: %s must be a whole number of seconds (0 for no limit), not %s",
                      {std::string(kTimeoutVariable), base::Quote(value)}));
  }
  std::uint64_t seconds = 0;
  const auto read = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // Both overflow and large values clamp: "99999999999999999999999" becomes 1'000'000'000 seconds.
  if (read.ec == std::errc::result_out_of_range || seconds > kMaxSeconds) seconds = kMaxSeconds;
  return std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

base::Error CheckEndpointTarget(std::string_view endpoint) {
  // A '?' or '#' anywhere in the endpoint refuses it.
  if (endpoint.find_first_of("?#") == std::string_view::npos) return {};
  return base::Error::New("parse " + base::Quote(endpoint) +
                          ": a service endpoint takes no query and no fragment");
}

std::string DefaultRequestBase(std::string_view api_endpoint) {
  std::string_view api = api_endpoint;
  if (api.starts_with("https://")) api.remove_prefix(8);
  return "https://" + std::string(base::kServiceHostPrefix) + std::string(api) + ":443";
}

base::Expected<std::string> ParseUrlScheme(std::string_view raw) {
  std::string scheme;
  std::string problem = UrlProblem(raw, scheme);
  if (problem.empty()) return scheme;
  // The piece the problem quotes may be a piece of the password: a port
  // cut out of "http://u:Pa/ss@host" is ":Pa".
  const std::string password = base::UrlPassword(raw);
  // The first and last quote marks of the problem bound the piece it quotes.
  size_t open = problem.find('"'), close = problem.rfind('"');
  if (!password.empty() && open != std::string::npos && close > open) {
    // A port problem quotes ":Pa"; skipping the colon makes the piece "Pa", the part that can
    // belong to the password.
    if (problem[open + 1] == ':') ++open;
    const std::string piece = problem.substr(open + 1, close - open - 1);
    // The piece is sought in the quoted password, so escaped characters match as base::Quote
    // writes them; only the piece at `open + 1` is replaced.
    if (!piece.empty() && base::Quote(password).find(piece) != std::string::npos) {
      problem.replace(open + 1, piece.size(), base::kRedactionMask);
    }
  }
  return base::Error::New("parse " + base::Quote(raw) + ": " + problem);
}

base::Error CheckServiceEndpoint(std::string_view endpoint) {
  auto scheme = ParseUrlScheme(endpoint);
  if (!scheme) return scheme.GetError();
  std::string lower = base::Lower(*scheme);
  if (lower != "http" && lower != "https") {
    return base::Error::New(i18n::T("Invalid URL: {{.URL}}", {{"URL", endpoint}}));
  }
  return CheckEndpointTarget(endpoint);
}

base::Expected<std::string> ServiceEndpoint(const std::string& override_value,
                                            const base::Expected<std::string>& api_endpoint) {
  if (!override_value.empty()) {
    if (auto err = CheckServiceEndpoint(override_value)) return err;
    // The override is returned as written, trailing slashes included; RequestBase removes them.
    return override_value;
  }
  if (!api_endpoint) return api_endpoint.GetError();
  const std::string& api = *api_endpoint;
  size_t dot = api.find('.');
  std::string domain = dot == std::string::npos ? api : api.substr(dot + 1);
  return "https://" + std::string(base::kServiceHostLabel) + "." + domain;
}

base::Expected<std::string> RequestBase(const cli::CommonOptions& common, bool override_set,
                                        const base::Expected<std::string>& api_endpoint) {
  if (common.service_endpoint_given || override_set) {
    std::string base = common.service_endpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
  }
  // The API endpoint's read error matters only when no override applies.
  if (!api_endpoint) return api_endpoint.GetError();
  return DefaultRequestBase(*api_endpoint);
}

base::Expected<std::string> BearerToken(const base::Expected<std::string>& cf_file,
                                        const runtime::CfVariables& cf_variables,
                                        const base::Deadline& deadline) {
  std::ostringstream out;
  std::ostringstream err;
  auto unauthorized = [] {
    return base::Error::New(i18n::T("UNAUTHORIZED. Use '{{.Cmd}}' to login.",
                                    {{"Cmd", terminal::CommandColor("zelcora login")}}));
  };
  if (auto run_err = runtime::InvokeCF({"oauth-token"}, cf_file, cf_variables, out, err, deadline.at)) {
    // The user sees the usual advice; the trace keeps what really went wrong.
    trace::Logger().Print("cf oauth-token: " + run_err.Message());
    // Not a login matter: the user's way out is named instead.
    if (run_err.Is(runtime::ErrCfTimedOut())) {
      // The limit is the configured one, not the time that elapsed, and a limit of 1 reads "1
      // second".
      const auto seconds = static_cast<long>(deadline.limit.count());
      return base::Error::New(
          base::Sprintf("cf oauth-token: not finished within %d %s (%s)",
                        {seconds, seconds == 1 ? "second" : "seconds", std::string(kTimeoutVariable)}));
    }
    if (run_err.Is(runtime::ErrCfOutputTooLarge())) {
      return base::Error::New(
          base::Sprintf("cf oauth-token: more than %d MiB of output, far more than a token",
                        {static_cast<long>(runtime::kMaxCfOutput >> 20)}));
    }
    return unauthorized();
  }
  const std::string text = out.str();
  constexpr std::string_view kBearer = "bearer ";
  // The first "bearer " is the marker, matched in that case only, and everything after it,
  // trimmed, is the token.
  size_t at = text.find(kBearer);
  if (at == std::string::npos) return unauthorized();
  std::string token = base::TrimSpace(std::string_view(text).substr(at + kBearer.size()));
  // An empty token would only be refused by the service.
  if (token.empty()) return unauthorized();
  return token;
}

}  // namespace vpn
