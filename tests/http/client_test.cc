#include "http/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace http {
namespace {

std::unique_ptr<Client> OpenClient() {
  auto client = Client::Open({});
  EXPECT_TRUE(client) << client.GetError().Message();
  return client ? std::move(*client) : nullptr;
}

// A port on 127.0.0.1 that nothing listens on while the socket lives.
class ClosedPort {
 public:
  ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Nothing is sent of a request the client cannot read or send as it is.
TEST(ClientTest, CheckRefusesWhatCannotBeSent) {
  auto client = OpenClient();
  ASSERT_TRUE(client);
  Request good{"GET", "https://h:8/v3/vpns/gateways?name=a", {{"X-Auth-Token", "t"}}, std::nullopt, {},
               false};
  EXPECT_FALSE(client->Check(good));
  Request bad_url = good;
  bad_url.url = "https://h/v3/vpns/gate ways";
  EXPECT_TRUE(client->Check(bad_url).Message().starts_with("parse \"https://h/v3/vpns/gate ways\": "))
      << client->Check(bad_url).Message();
  Request bad_header = good;
  bad_header.header = {{"X-Auth-Token", "tok-1\r\nX-Injected: 1"}};
  const std::string message = client->Check(bad_header).Message();
  EXPECT_EQ(message, "invalid header field value for \"X-Auth-Token\"");
}

// A failed exchange names the method and the URL, with the URL's password
// masked as every secret of the request.
TEST(ClientTest, TransportErrorsNameTheRequestWithoutItsSecrets) {
  auto client = OpenClient();
  ASSERT_TRUE(client);
  ClosedPort port;
  ASSERT_NE(port.Port(), 0);
  const std::string url = "http://u:pw-9@127.0.0.1:" + std::to_string(port.Port()) + "/v3/vpns/gateways";
  Request request{"GET", url, {{"X-Auth-Token", "tok-1"}}, std::nullopt, {}, false};
  request.secrets.AddUrlPassword(url);
  request.deadline = base::Deadline::After(std::chrono::seconds(10));
  auto reply = client->Send(request);
  ASSERT_FALSE(reply);
  const std::string message = reply.GetError().Message();
  EXPECT_TRUE(message.starts_with("GET \"http://u:")) << message;
  EXPECT_EQ(message.find("pw-9"), std::string::npos) << message;
  EXPECT_FALSE(reply.GetError().Is(ErrTimedOut()));
  EXPECT_FALSE(reply.GetError().Is(ErrReadingBody()));
}

}  // namespace
}  // namespace http
