#include "vpn/service.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "answer/key_members.h"
#include "base/format.h"
#include "base/strings.h"
#include "cli/options.h"
#include "http/client.h"
#include "http/redaction.h"
#include "i18n/translate.h"

namespace vpn {
namespace {

using i18n::T;

}  // namespace

std::optional<ServiceErrorBody> DecodeServerError(std::string_view body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  ServiceErrorBody record;
  const std::pair<const char*, std::string*> fields[] = {{"statusText", &record.status_text},
                                                         {"moreInfo", &record.more_info},
                                                         {"message", &record.message},
                                                         {"exception", &record.exception}};
  for (const auto& [key, field] : fields) {
    auto it = doc.find(key);
    if (it == doc.end()) continue;
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return record;
}

std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint,
                           const base::Secrets& secrets) {
  // The service's text is masked before it is escaped: an escape would hide a secret's spelling.
  auto unexpected = [&] {
    return T(
        "Unexpected response using service endpoint {{.Endpoint}}, error code = {{.ErrCode}}, message = "
        "{{.ErrMsg}}",
        {{"Endpoint", endpoint},
         {"ErrCode", status},
         {"ErrMsg", base::EscapeControls(http::MaskBody(body, secrets, answer::IsKeyMember), false)}});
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
  request.time_limit = target.time_limit;
  request.key_member = answer::IsKeyMember;
  request.secrets.Add(target.token);
  request.secrets.AddUrlPassword(target.base);
  if (!call.key.empty()) {
    request.secrets.Add(call.key);
    request.secret_body = true;
  }

  auto client = http::Client::Open();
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
    if (err.Is(http::ErrTimedOut()))
      return base::Error::New(err.Message() + " (" + cli::GetCfEnvVarName("TIMEOUT") + ")");
    return err;
  }
  http::Reply& reply = *sent;
  if (reply.status_code >= 400) {
    return base::Error::New(
        request.secrets.Mask(ErrorReplyText(reply.status_code, reply.body, target.base, request.secrets)));
  }
  const long status = reply.status_code;
  return ServiceReply{status, std::move(reply), std::move(request.secrets)};
}

}  // namespace vpn
