#include "vpn/service.h"

#include "base/format.h"
#include "base/strings.h"
#include "http/client.h"
#include "http/redaction.h"
#include "i18n/translate.h"
#include "terminal/std_streams.h"

namespace vpn {
namespace {

using i18n::T;

// The decoder's message without its library prefix and without the text it
// last read, which may hold a pre-shared key of the answer.
}  // namespace

std::optional<UpdateServerError> DecodeServerError(std::string_view body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  UpdateServerError record;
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

std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint) {
  auto record = DecodeServerError(body);
  if (!record) {
    return T(
        "Unexpected response using service endpoint {{.Endpoint}}, error code = {{.ErrCode}}, message = "
        "{{.ErrMsg}}",
        {{"Endpoint", endpoint},
         {"ErrCode", status},
         {"ErrMsg", base::EscapeControls(http::MaskBody(body), false)}});
  }
  std::string text = base::EscapeControls(record->message, false);
  if (status == 401)
    text += T("\nUNAUTHORIZED. Containers are not ready or the container network may be down.");
  return text;
}

std::optional<std::string> NewRequestBody(const nlohmann::ordered_json* data) {
  if (!data) return std::nullopt;
  // Strict: text changed on the way would store a value the user never gave.
  return data->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

Service::Service(terminal::UI& ui, TokenSource token, std::string base, std::string project_id)
    : ui_(ui), token_(std::move(token)), base_(std::move(base)), project_id_(std::move(project_id)) {}

void Service::Fail(const std::string& text) { terminal::Fail(ui_, text); }

std::pair<std::optional<http::Response>, base::Error> Service::Call(const http::Action& action,
                                                                    const std::string& path,
                                                                    const nlohmann::ordered_json* data) {
  // The progress line must be out before a slow exchange, even on a pipe.
  (void)terminal::FlushStdout();
  auto [token, tokenErr] = token_();
  if (tokenErr) Fail(T("Error on creating request: {{.Err}}", {{"Err", tokenErr}}));

  http::Request request;
  request.method = action.String();
  request.url = base::Sprintf("%s/v3/vpns%s", {base_, path});
  try {
    request.body = NewRequestBody(data);
  } catch (const nlohmann::json::exception& e) {
    Fail(T("Error on marshalling data into JSON: {{.Err}}", {{"Err", base::JsonErrorText(e.what())}}));
  }
  request.header = {
      {"Accept", "application/json"}, {"X-Auth-Token", token}, {"X-Auth-Project-Id", project_id_}};
  if (data) request.header.emplace_back("Content-Type", "application/json");
  request.secrets.Add(token);
  request.secrets.AddUrlPassword(base_);
  if (data) {
    if (auto psk = data->find("psk"); psk != data->end() && psk->is_string()) {
      request.secrets.Add(psk->get_ref<const std::string&>());
      request.secret_body = true;
    }
  }

  auto [client, loadErr] = http::Client::Open();
  if (loadErr) return {std::nullopt, loadErr};
  secrets_ = request.secrets;
  if (auto err = client->Check(request)) {
    Fail(request.secrets.Mask(T("Error on creating request: {{.Err}}", {{"Err", err}})));
  }

  auto [reply, sendErr] = client->Send(request);
  if (sendErr.Is(http::ErrReadingBody())) {
    return {std::nullopt,
            base::Error::New(T("Error on reading response body: {{.Err}}", {{"Err", sendErr}}))};
  }
  if (sendErr) return {std::nullopt, sendErr};

  http::Response answer{reply.status_code, std::move(reply.body)};
  if (answer.status_code >= 400) {
    return {answer,
            base::Error::New(request.secrets.Mask(ErrorReplyText(answer.status_code, answer.body, base_)))};
  }
  return {std::move(answer), base::Error()};
}

}  // namespace vpn
