// One call of the VPN service: the headers, the exchange, the status
// turned into an error. Reading and showing the answer is the caller's
// next step.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/expected.h"
#include "base/secrets.h"
#include "http/message.h"
#include "http/request.h"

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
// the base address the request went to. The service's text comes with
// `secrets` masked and then its control bytes escaped.
std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint,
                           const base::Secrets& secrets = {});

// The compact JSON of `data`; no body without data. Invalid UTF-8 in a
// text throws the JSON library's type error.
std::optional<std::string> NewRequestBody(const nlohmann::ordered_json* data);

// Where one request goes and with what credential, resolved before it.
struct Target {
  std::string base;                    // every path is appended to it after "/v3/vpns"
  std::string token;                   // the bearer token
  std::string project_id;              // the current space
  std::chrono::seconds time_limit{0};  // of the whole exchange; 0 for none
};

// An answer of a status below 400, with the secrets of its request: no
// output of the answer may show them.
struct ServiceReply {
  long status_code = 0;
  http::Reply received;  // holds the body's bytes
  base::Secrets secrets;
  std::string_view Body() const { return received.body; }
};

// Sends `data` (when given) to the path and reads the answer. Every failure
// (the request refused before sending, the transport, an answer of 400 or
// more) comes back as the error the user sees; nothing is printed here.
base::Expected<ServiceReply> CallService(const Target& target, const http::Action& action,
                                         const std::string& path, const nlohmann::ordered_json* data);

}  // namespace vpn
