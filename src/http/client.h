// The HTTP client the rest of the plug-in sees: one exchange with a
// service, the request checked, sent, redirects followed by the engine
// itself, and every hop traced with its secrets masked.
#pragma once

#include <memory>

#include "base/error.h"
#include "base/expected.h"
#include "http/message.h"
#include "http/request.h"

namespace http {

class Curl;

// The cause of an error whose answer's head arrived but whose body could
// not be read; any other error of Send is a transport failure, worded
// "METHOD "URL": reason".
const base::Error& ErrReadingBody();

// The cause of an error of an exchange cut off at its time limit, worded
// "METHOD "URL": no complete answer within N seconds".
const base::Error& ErrTimedOut();

class Client {
 public:
  // Loads the HTTP library; the error reads "cannot load libcurl: ...".
  // Every server's certificate is checked against `trusted`.
  static base::Expected<std::unique_ptr<Client>> Open(TrustedCertificates trusted);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Checks `request` before anything is sent: a URL the client reads, then
  // the method and header fields. The error is the bare reason.
  base::Error Check(const Request& request) const;

  // Sends a checked request and reads the final answer. Redirects are
  // followed here, not by the library, so that the credentials never travel
  // to another origin.
  base::Expected<Reply> Send(const Request& request) const;

 private:
  explicit Client(std::unique_ptr<Curl> curl);
  std::unique_ptr<Curl> curl_;
};

}  // namespace http
