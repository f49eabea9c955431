// One call of the VPN service: the token, the base address and the
// headers, the exchange, the status turned into an error. Reading and
// showing the answer is the caller's next step.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/secrets.h"
#include "http/request.h"
#include "terminal/ui.h"

namespace vpn {

// The error body of the VPN service.
struct UpdateServerError {
  std::string status_text;
  std::string more_info;
  std::string message;
  std::string exception;
};

// A JSON object whose statusText, moreInfo, message and exception, when
// present, are strings; anything else gives no record.
std::optional<UpdateServerError> DecodeServerError(std::string_view body);

// The error text of an answer with a status of 400 or more; `endpoint` is
// the base address the request went to. The service's text comes with its
// control bytes escaped.
std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint);

// The compact JSON of `data`; no body without data. Invalid UTF-8 in a
// text throws the JSON library's type error.
std::optional<std::string> NewRequestBody(const nlohmann::ordered_json* data);

class Service {
 public:
  using TokenSource = std::function<std::pair<std::string, base::Error>()>;

  // `base` is the address every path is appended to (after "/v3/vpns");
  // `projectId` the current space. Failures that leave nothing sensible to
  // do end the command through `ui`.
  Service(terminal::UI& ui, TokenSource token, std::string base, std::string project_id);

  // Sends `data` (when given) to the path. An answer of 400 or more comes
  // back with its error.
  std::pair<std::optional<http::Response>, base::Error> Call(const http::Action& action,
                                                             const std::string& path,
                                                             const nlohmann::ordered_json* data);

  // The secrets of the last call: no output of its answer may show them.
  const base::Secrets& Secrets() const { return secrets_; }

 private:
  [[noreturn]] void Fail(const std::string& text);

  terminal::UI& ui_;
  TokenSource token_;
  std::string base_;
  std::string project_id_;
  base::Secrets secrets_;
};

}  // namespace vpn
