// The trace of a REST exchange over arbitrary bodies and headers: no
// credential and no pre-shared key may reach it, and nothing may throw. A
// secret (the extra header value) is masked in every JSON spelling, as a
// number of either sign when it reads as one, and masking keeps a text's
// size bounded. Key members count in every spelling (compatibility forms too).
//
// Input: one selector byte (status code), then request body NUL response
// head NUL response body NUL extra header value.
#include <array>
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answer/key_members.h"
#include "answer/masked_body.h"
#include "base/json_walk.h"
#include "base/secrets.h"
#include "base/strings.h"
#include "fuzz_util.h"
#include "http/curl_loader.h"
#include "http/redaction.h"
#include "http/request.h"
#include "vpn/service.h"

namespace {

using nlohmann::ordered_json;

constexpr char kToken[] = "tok-7f3a9c-secret";

// Every key member of `value`, at any depth, holds the mask.
bool AllKeysMasked(const ordered_json& value) {
  return base::WalkJson(value, [](const ordered_json& member, const base::JsonPlace& place) {
    if (place.name && answer::IsKeyMember(*place.name) &&
        !(member.is_string() && member.get<std::string>() == http::kRedactionMask))
      return base::WalkStep::Stop;
    return base::WalkStep::Into;
  });
}

void CheckBody(const std::string& body) {
  std::string masked = answer::MaskedBody(body, base::Secrets());
  auto in = ordered_json::parse(body, nullptr, false);
  if (in.is_discarded()) return;
  auto out = ordered_json::parse(masked, nullptr, false);
  if (out.is_discarded()) fuzz::Violation("masking broke a JSON body");
  if (!AllKeysMasked(out)) fuzz::Violation("a pre-shared key reached the trace");
}

// Credential header lines carry the mask and nothing else of their value.
void CheckHeaders(const std::string& head) {
  std::string masked = http::MaskHeaderLines(head);
  size_t start = 0;
  while (start < masked.size()) {
    size_t nl = masked.find('\n', start);
    std::string line = masked.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? masked.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
      name.pop_back();
    if (!http::IsCredentialHeader(name)) continue;
    if (line.substr(colon + 1) != " " + std::string(http::kRedactionMask)) {
      fuzz::Violation("credential header value reached the trace: " + line);
    }
  }
}

// The spellings a JSON writer may give `secret`: as it is, escaped as a
// writer of UTF-8 or of ASCII escapes it, every character as \uXXXX (in
// either case of hex digit), and with "/" as "\/".
std::vector<std::string> Spellings(const std::string& secret) {
  std::vector<std::string> out = {secret};
  if (!base::ValidUtf8(secret)) return out;
  for (bool ascii : {false, true}) {
    const std::string dumped = nlohmann::json(secret).dump(-1, ' ', ascii);
    out.push_back(dumped.substr(1, dumped.size() - 2));
  }
  std::string all, upper;
  for (size_t i = 0; i < secret.size();) {
    char32_t code = 0;
    size_t length = base::DecodeUtf8(secret, i, &code);
    auto units = [&](uint32_t c) {
      base::AppendHexEscape(all, "\\u", c, 4);
      base::AppendHexEscape(upper, "\\u", c, 4);
      for (size_t k = upper.size() - 4; k < upper.size(); ++k)
        upper[k] = static_cast<char>(std::toupper(upper[k]));
    };
    if (code > 0xFFFF) {
      units(0xD800 + ((code - 0x10000) >> 10));
      units(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units(code);
    }
    i += length;
  }
  // The writer's own escapes, with "/" as "\/" besides.
  std::string slashed;
  for (char c : out[1]) slashed += c == '/' ? std::string("\\/") : std::string(1, c);
  out.insert(out.end(), {all, upper, slashed});
  return out;
}

// Every spelling of `secret` standing whole in a JSON string is one mask,
// and masking `text` keeps it within six times its size (and one mask).
void CheckSecretMasked(const std::string& secret, const std::string& text) {
  base::Secrets secrets;
  secrets.Add(secret);
  const std::string want = "\"" + std::string(http::kRedactionMask) + "\"";
  // A quote of its own would make a short secret stand whole in pieces.
  for (const std::string& spelling :
       secret.find('"') == std::string::npos ? Spellings(secret) : std::vector<std::string>()) {
    if (secrets.Mask("\"" + spelling + "\"") != want)
      fuzz::Violation("a spelling of a secret was shown: " + spelling);
  }
  if (secrets.Mask(text).size() > 6 * text.size() + http::kRedactionMask.size()) {
    fuzz::Violation("masking grew a text more than six times over");
  }
}

// A secret that reads as a whole number, echoed by a body as a JSON number
// of either sign and in other spellings, never shows its digits.
void CheckNumberMasked(const std::string& secret) {
  if (secret.empty() || secret.size() > 30 || secret[0] == '0' ||
      secret.find_first_not_of("0123456789") != std::string::npos) {
    return;
  }
  base::Secrets secrets;
  secrets.Add(secret);
  for (const std::string& echo :
       {secret, "-" + secret, "-" + secret + ".0", secret + "e0", "-" + secret + "E+0"}) {
    const std::string masked = answer::MaskedBody(R"({"n":)" + echo + R"(,"m":[)" + echo + "]}", secrets);
    if (masked.find(secret) != std::string::npos) fuzz::Violation("a numeric secret was shown as " + echo);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const long status = 100 + data[0] * 2;
  std::vector<std::string> words =
      fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  words.resize(std::max<size_t>(words.size(), 4));
  const std::string& request_body = words[0];
  const std::string& head = words[1];
  const std::string& response_body = words[2];
  const std::string& header_value = words[3];
  const bool secret_in_input =
      std::string_view(reinterpret_cast<const char*>(data), size).find(kToken) != std::string_view::npos;

  http::Request request;
  request.method = "POST";
  request.url = "https://vpn.eu-de.zelcora.cloud:443/v3/vpns/ipsec-site-connections";
  request.header = {{"Accept", "application/json"},
                    {"X-Auth-Token", kToken},
                    {"X-Auth-Project-Id", header_value},
                    {"authorization", "Bearer " + std::string(kToken)},
                    {"Content-Type", "application/json"}};
  request.body = request_body;
  http::URLParts url{request.url,
                     "https",
                     "vpn.eu-de.zelcora.cloud",
                     "443",
                     "vpn.eu-de.zelcora.cloud",
                     "/v3/vpns/ipsec-site-connections"};
  // The head as the transfer writes it, the real values in it.
  std::string sent_head =
      "POST /v3/vpns/ipsec-site-connections HTTP/1.1\r\nHost: vpn.eu-de.zelcora.cloud\r\n";
  for (const auto& [name, value] : request.header) sent_head += name + ": " + value + "\r\n";
  sent_head += "Content-Length: " + std::to_string(request_body.size()) + "\r\n\r\n";

  http::Request shown = http::Sanitize(request);
  if (request.body != request_body) fuzz::Violation("sanitize changed the request sent");
  std::string curl = http::CurlLine(shown);
  std::string wire = http::RequestWireForm(sent_head, shown, url) + http::RequestWireForm("", shown, url);
  if (!secret_in_input &&
      (curl.find(kToken) != std::string::npos || wire.find(kToken) != std::string::npos)) {
    fuzz::Violation("the token reached the request trace");
  }

  http::Reply reply{status, head, http::LargeString(std::string_view(response_body)), ""};
  (void)http::ResponseWireForm(reply, base::Secrets(), answer::WriteMaskedBody);
  (void)vpn::DecodeServerError(response_body);
  (void)vpn::ErrorReplyText(status, response_body, "https://vpn.eu-de.zelcora.cloud:443");

  CheckBody(request_body);
  CheckBody(response_body);
  CheckHeaders(head);
  CheckHeaders(header_value);
  if (!header_value.empty() && header_value.size() <= 64) CheckSecretMasked(header_value, response_body);
  CheckNumberMasked(header_value);
  return 0;
}
