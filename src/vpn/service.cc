#include "vpn/service.h"

#include <algorithm>
#include <utility>

#include "answer/json_text.h"
#include "answer/masked_body.h"
#include "base/format.h"
#include "base/strings.h"
#include "http/client.h"
#include "i18n/translate.h"
#include "vpn/settings.h"

namespace vpn {
namespace {

using i18n::T;

// `text` with its control bytes escaped, appended piece by piece: a body's
// text is not escaped into a copy of its own first.
void AppendEscaped(std::string& out, std::string_view text) {
  constexpr size_t kPiece = size_t{1} << 16;
  while (!text.empty()) {
    size_t n = std::min(text.size(), kPiece);
    // Never split a character: its pieces alone would be escaped as invalid bytes.
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n == 0) n = std::min(text.size(), kPiece);
    out += base::EscapeControls(text.substr(0, n), false);
    text.remove_prefix(n);
  }
}

}  // namespace

std::optional<ServiceErrorBody> DecodeServerError(std::string_view body) {
  // Read in place and in order: an error's body is as untrusted as an answer.
  const answer::JsonText doc(body, false);
  if (!doc.Valid() || doc.KindAt(doc.Root()) != answer::JsonText::Kind::Object) return std::nullopt;
  ServiceErrorBody record;
  struct Field {
    std::string_view key;
    std::string* text;
    size_t value = answer::JsonText::kNpos;  // the last of equal keys, as a reader keeps it
  };
  Field fields[] = {{"statusText", &record.status_text},
                    {"moreInfo", &record.more_info},
                    {"message", &record.message},
                    {"exception", &record.exception}};
  std::string scratch;
  for (size_t key = doc.First(doc.Root()); key != answer::JsonText::kNpos;) {
    std::string_view raw;
    bool escaped = false;
    const size_t value = doc.ValueOf(key, raw, escaped);
    const std::string_view name = escaped ? answer::JsonText::Unescape(raw, scratch) : raw;
    for (Field& field : fields) {
      if (name == field.key) field.value = value;
    }
    key = doc.Next(doc.End(value));
  }
  for (const Field& field : fields) {
    if (field.value == answer::JsonText::kNpos) continue;
    if (doc.KindAt(field.value) != answer::JsonText::Kind::String) return std::nullopt;
    *field.text = std::string(doc.Decode(field.value, scratch));
  }
  return record;
}

std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint,
                           const base::Secrets& secrets) {
  // The service's text is masked before it is escaped: an escape would hide a secret's spelling.
  auto unexpected = [&] {
    // The body goes where its mark stands, escaped piece by piece: a message
    // as large as the body is made once. No endpoint holds a NUL byte.
    static constexpr std::string_view kMark("\0ErrMsg\0", 8);
    std::string filled =
        T("Unexpected response using service endpoint {{.Endpoint}}, error code = {{.ErrCode}}, message = "
          "{{.ErrMsg}}",
          {{"Endpoint", endpoint}, {"ErrCode", status}, {"ErrMsg", kMark}});
    const size_t mark = filled.find(kMark);
    if (mark == std::string::npos) return filled;
    std::string text;
    text.reserve(filled.size() + body.size());
    text.append(filled, 0, mark);
    answer::WriteMaskedBody(body, secrets, [&](std::string_view piece) { AppendEscaped(text, piece); });
    text.append(filled, mark + kMark.size());
    return text;
  };
  auto record = DecodeServerError(body);
  if (!record) return unexpected();
  // Without a message of its own the body is the only reason there is.
  std::string text =
      record->message.empty() ? unexpected() : base::EscapeControls(secrets.Mask(record->message), false);
  if (status == 401)
    text += T("\nUNAUTHORIZED. Containers are not ready or the container network may be down.");
  return text;
}

base::Expected<ServiceReply> CallService(const Target& target, const ServiceRequest& call) {
  http::Request request;
  request.method = call.method;
  request.url = base::Sprintf("%s/v3/vpns%s", {target.base, call.path});
  request.body = call.body;
  request.header = {{"Accept", "application/json"},
                    {"X-Auth-Token", target.token},
                    {"X-Auth-Project-Id", target.project_id}};
  if (call.body) request.header.emplace_back("Content-Type", "application/json");
  request.deadline = target.deadline;
  request.mask_body = answer::WriteMaskedBody;
  request.secrets.Add(target.token);
  request.secrets.AddUrlPassword(target.base);
  if (!call.key.empty()) {
    request.secrets.Add(call.key);
    request.secret_body = true;
  }

  auto client = http::Client::Open(target.trusted);
  if (!client) return client.GetError();
  if (auto err = (*client)->Check(request)) {
    return base::Error::New(request.secrets.Mask(T("Error on creating request: {{.Err}}", {{"Err", err}})));
  }

  auto sent = (*client)->Send(request);
  if (!sent) {
    const base::Error err = sent.GetError();
    if (err.Is(http::ErrReadingBody())) {
      return base::Error::New(T("Error on reading response body: {{.Err}}", {{"Err", err}}));
    }
    // The user's way out of the limit is named with it.
    if (err.Is(http::ErrTimedOut())) return base::Error::New(err.Message() + " (" + kTimeoutVariable + ")");
    return err;
  }
  http::Reply& reply = *sent;
  if (reply.status_code >= 400) {
    std::string text = ErrorReplyText(reply.status_code, reply.body, target.base, request.secrets);
    // Copied only when it holds a secret (the endpoint's password): it may be as large as the body.
    if (request.secrets.Within(text)) text = request.secrets.Mask(text);
    return base::Error::New(std::move(text));
  }
  const long status = reply.status_code;
  return ServiceReply{status, std::move(reply), std::move(request.secrets)};
}

}  // namespace vpn
