// One call of the VPN service: the headers, the exchange, the status
// turned into an error. Reading and showing the answer is the caller's
// next step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/deadline.h"
#include "base/error.h"
#include "base/expected.h"
#include "base/secrets.h"
#include "http/message.h"
#include "http/request.h"

namespace vpn {

// The members of an error answer's body that the service fills.
struct ServiceErrorBody {
  std::string status_text;
  std::string more_info;
  std::string message;
  std::string exception;
};

// A JSON object whose statusText, moreInfo, message and exception, when
// present, are strings; anything else gives no record.
std::optional<ServiceErrorBody> DecodeServerError(std::string_view body);

// The error text of an answer with a status of 400 or more; `endpoint` is
// the base address the request went to. The service's text comes with
// `secrets` masked and then its control bytes escaped.
std::string ErrorReplyText(long status, std::string_view body, std::string_view endpoint,
                           const base::Secrets& secrets = {});

// Where one request goes and with what credential, resolved before it.
struct Target {
  std::string base;                     // every path is appended to it after "/v3/vpns"
  std::string token;                    // the bearer token
  std::string project_id;               // the current space
  base::Deadline deadline{};            // the run's, which cf has used part of
  http::TrustedCertificates trusted{};  // what the service's certificate is checked against
};

// An answer of a status below 400, with the secrets of its request: no
// output of the answer may show them.
struct ServiceReply {
  long status_code = 0;
  http::Reply received;  // holds the body's bytes
  base::Secrets secrets;
  std::string_view Body() const { return received.body; }
};

// What one command asks of the service.
struct ServiceRequest {
  std::string method;                 // "GET"
  std::string path;                   // after "/v3/vpns": "/ikepolicies?name=a"
  std::optional<std::string> body{};  // the record's JSON, when one is sent
  // The pre-shared key the body carries, "" for none: no trace or error
  // shows it, and the body never follows a redirect to another origin.
  std::string key{};
};

// Sends the request and reads the answer. Every failure (the request
// refused before sending, the transport, an answer of 400 or more) comes
// back as the error the user sees; nothing is printed here.
base::Expected<ServiceReply> CallService(const Target& target, const ServiceRequest& call);

}  // namespace vpn
