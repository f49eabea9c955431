/*
 * Tests service calls against a throwaway HTTP server on loopback and a spawned openssl TLS
 * server. They check the headers sent, the trace, the masking of the token and pre-shared key,
 * error texts, redirects, build and transport failures, and certificate trust. TestServer serves
 * from its own thread, one request per connection: it records each parsed Received under a mutex
 * and then sends the handler's raw answer. RequestTest's SetUp puts a stub cf first on PATH, which
 * prints a bearer token from VPN_TEST_TOKEN or fails when VPN_TEST_CF_FAIL is set, and routes the
 * trace into a shared string. Call then gets the token, calls CallService and optionally reads and
 * shows the answer.
 */
#include "vpn/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "answer/answer.h"
#include "answer/display.h"
#include "base/format.h"
#include "http/redaction.h"
#include "trace/trace.h"
#include "vpn/endpoint.h"
#include "vpn/kinds.h"
#include "vpn/run.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

// The text redaction puts in place of a secret; the expected traces are built with it.
const std::string kMask(http::kRedactionMask);
// The token and key are distinctive so that any leak of them into the trace or the console can be
// found by plain search.
constexpr const char* kToken = "tok-Secret-123";
constexpr const char* kPsk = "Very-Secret-42";

// A listening socket on 127.0.0.1 with a port chosen by the system.
int Listen(int& port) {
  // Port 0 in the zeroed address lets the system pick a free port, and getsockname reads back the
  // one chosen.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // A failure is recorded but the descriptor is still returned, so the calling test goes on and
    // fails at its own checks.
    ADD_FAILURE() << "cannot listen on 127.0.0.1";
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// One request as the test server read it.
struct Received {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Header names are compared case-insensitively and the first match wins; the unsigned char casts
  // keep tolower defined for bytes above 0x7F.
  std::optional<std::string> Header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
      if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return v;
      }
    }
    return std::nullopt;
  }
};

// A raw HTTP/1.1 answer that closes the connection.
std::string Answer(int status, const std::string& body, const std::string& extra_headers = "") {
  // The length comes from the body, and each extra header must end in \r\n because a bare \r\n
  // follows to close the head.
  return base::Sprintf("HTTP/1.1 %d Status\r\nContent-Length: %d\r\nConnection: close\r\n%s\r\n%s",
                       {status, static_cast<int>(body.size()), extra_headers, body});
}

// A minimal HTTP server: one request per connection, answered by `handler`.
class TestServer {
 public:
  using Handler = std::function<std::string(const Received&)>;

  // The socket is listening before the thread starts, so Url can be used and connections queue at
  // once.
  explicit TestServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = Listen(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestServer() {
    // Serve checks stop_ between polls of at most 50 ms, so the join waits at most that long; the
    // socket is closed only after the thread has ended.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Received> Requests() const {
    // A copy is taken under the lock because the serving thread may still be appending.
    std::lock_guard<std::mutex> lock(mu_);
    return got_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short timeout keeps the loop responsive to stop_ even when no client ever connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int conn = ::accept(fd_, nullptr, nullptr);
      if (conn < 0) continue;
      Received r;
      // A request that cannot be read in full is neither recorded nor answered; the connection is
      // simply closed.
      if (Read(conn, r)) {
        {
          // The request is recorded before the handler runs, so by the time a client has its
          // answer, Requests already holds it.
          std::lock_guard<std::mutex> lock(mu_);
          got_.push_back(r);
        }
        std::string reply = handler_(r);
        for (size_t sent = 0; sent < reply.size();) {
          // MSG_NOSIGNAL keeps a client that has hung up from raising SIGPIPE, and the loop sends
          // the rest after a partial send.
          ssize_t n = ::send(conn, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
      }
      ::close(conn);
    }
  }

  static bool Read(int conn, Received& r) {
    std::string data;
    char buf[4096];
    size_t head_end;
    // Data is read until the blank line ending the head; a connection closed before that counts as
    // unreadable.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, head_end);
    size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    // Method and target come from the first and last spaces of the request line, so a target
    // holding a space would keep it.
    size_t sp1 = request_line.find(' '), sp2 = request_line.rfind(' ');
    r.method = request_line.substr(0, sp1);
    r.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Each pass starts at the \r\n before a header line; for example, with head "GET /x
    // HTTP/1.1\r\nHost: h", pos is 15 and the line is "Host: h", which gives the value "h".
    for (size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
      size_t next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      size_t colon = line.find(':');
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      r.headers.emplace_back(line.substr(0, colon), value);
      pos = next;
    }
    // A missing Content-Length means no body; stoul throws on a value that is not a number.
    size_t length = std::stoul(r.Header("Content-Length").value_or("0"));
    // Body bytes that came with the head are kept, and reading goes on until the declared length
    // is reached.
    r.body = data.substr(head_end + 4);
    while (r.body.size() < length) {
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) return false;
      r.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor writes it on one thread while Serve reads it on another.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Mutable so the const Requests can still lock it.
  mutable std::mutex mu_;
  std::vector<Received> got_;
};

// Keeps everything written to the trace.
class CapturePrinter : public trace::Printer {
 public:
  // The string is shared so the fixture can keep reading it after the trace has taken ownership of
  // the printer.
  explicit CapturePrinter(std::shared_ptr<std::string> text) : text_(std::move(text)) {}
  void Print(std::string_view text) override {
    *text_ += text;
    // Print ends every piece with a newline, Println always adds one, and Write adds nothing; the
    // expected traces depend on these differences.
    if (!text.ends_with('\n')) *text_ += '\n';
  }
  void Printf(std::string_view format, const base::Args& args) override {
    *text_ += base::Sprintf(format, args);
  }
  void Println(std::string_view text) override {
    *text_ += text;
    *text_ += '\n';
  }
  void Write(std::string_view text) override { *text_ += text; }

 private:
  std::shared_ptr<std::string> text_;
};

struct Outcome {
  std::optional<ServiceReply> reply;
  base::Error error;         // the call's
  base::Error answer_error;  // reading the answer or showing its table
  std::string out;           // the table
};

class RequestTest : public vpn_test::VpnTest {
 protected:
  // mkdtemp fills in the XXXXXX of the array in place, and the stub cf is made executable before
  // PATH is pointed at its directory.
  void SetUp() override {
    VpnTest::SetUp();
    char name[] = "/tmp/request_test.XXXXXX";
    dir_ = ::mkdtemp(name);
    std::ofstream(dir_ + "/cf")
        << "#!/bin/sh\n"
           "[ -n \"$VPN_TEST_CF_FAIL\" ] && exit 1\n"
           "printf 'Getting OAuth token...\\nOK\\n\\nbearer %s\\n' \"$VPN_TEST_TOKEN\"\n";
    std::filesystem::permissions(dir_ + "/cf", std::filesystem::perms::owner_all);
    // The directory goes first on PATH so the stub is found before any real cf; it is held in an
    // optional so TearDown can restore PATH before removing the directory.
    path_.emplace("PATH", (dir_ + ":" + std::getenv("PATH")).c_str());
    trace::SetLogger(std::make_unique<CapturePrinter>(trace_));
  }
  void TearDown() override {
    // The logger is reset before the directory goes, so no later trace reaches a printer whose
    // fixture is being torn down.
    trace::SetLogger(std::make_unique<trace::NullLogger>());
    path_.reset();
    std::filesystem::remove_all(dir_);
    VpnTest::TearDown();
  }

  // A call of the service at `base` with the token the stub `cf` gives;
  // then, with `decode`, the answer read and shown as the table of `type_word`.
  Outcome Call(const std::string& base, const ServiceRequest& call,
               answer::Shape shape = answer::Shape::Object, const std::string& type_word = "ike",
               bool decode = true) {
    Outcome o;
    // The stub cf prints the bearer token from VPN_TEST_TOKEN; a test that changes that variable
    // changes the token sent.
    auto token = BearerToken(vpn_test::NoCfFile(), {}, base::Deadline());
    if (!token) {
      ADD_FAILURE() << token.GetError().Message();
      return o;
    }
    // The certificates are trusted as a run reads them.
    const Settings settings = ReadSettings();
    // The certificate settings are read at each call, so an SSL_CERT_FILE or SSL_CERT_DIR set
    // within a test scope takes effect.
    auto reply = CallService(
        Target{base, *token, login_.space.guid, {}, {settings.cert_file, settings.cert_dir}}, call);
    if (!reply) {
      o.error = reply.GetError();
      return o;
    }
    o.reply = std::move(*reply);
    // Without decode, the reply is returned as the service sent it, for bodies that are not JSON
    // or are of no interest.
    if (!decode) return o;
    std::ostringstream out;
    auto ui = terminal::NewUI(std::cin, out);
    // The reply's secrets go to both reading and showing, so a key echoed by the service is masked
    // in the table as well.
    auto answer = answer::ReadAnswer(o.reply->Body(), shape, o.reply->secrets);
    o.answer_error =
        answer ? answer::ShowTable(*ui, *answer, KindByTypeWord(type_word)->ToLayout(), o.reply->secrets)
               : answer.GetError();
    o.out = out.str();
    return o;
  }

  // A whole run of `command_line` against `base`, as the user sees it.
  std::pair<int, std::string> RunAgainst(const std::string& base,
                                         const std::vector<std::string>& command_line) {
    // The endpoint is set only for this run, so the run resolves its service to the test server.
    vpn_test::ScopedEnv endpoint("CF_VPN_ENDPOINT", base.c_str());
    std::ostringstream out;
    auto ui = terminal::NewUI(std::cin, out);
    const Settings settings = ReadSettings();
    int status = RunCommand(login_, command_line, settings, ReadOutputForm(settings.output),
                            vpn_test::NoCfFile(), ui.get());
    return {status, out.str()};
  }

  std::string Trace() const { return *trace_; }

  vpn_test::FakeLogin login_;
  std::string dir_;
  std::optional<vpn_test::ScopedEnv> path_;
  // Every test starts with a known token and with the cf failure switch unset.
  vpn_test::ScopedEnv token_{"VPN_TEST_TOKEN", kToken};
  vpn_test::ScopedEnv cf_fail_{"VPN_TEST_CF_FAIL", nullptr};
  // Requests to 127.0.0.1 must not go through a proxy of the test machine.
  vpn_test::ScopedEnv proxies_[6] = {{"http_proxy", nullptr}, {"https_proxy", nullptr},
                                     {"all_proxy", nullptr},  {"HTTPS_PROXY", nullptr},
                                     {"ALL_PROXY", nullptr},  {"no_proxy", nullptr}};
  // Shared with the CapturePrinter installed in SetUp, which appends to it.
  std::shared_ptr<std::string> trace_ = std::make_shared<std::string>();
};

TEST_F(RequestTest, GetSendsTheHeadersAndTracesTheExchangeInOrder) {
  const std::string body = R"({"ikepolicies":[]})";
  TestServer server([&](const Received&) { return Answer(200, body, "Content-Type: application/json\r\n"); });
  // The service path is given without the prefix; the server must see it under /v3/vpns.
  Outcome o = Call(server.Url(), {.method = "GET", .path = "/ikepolicies"}, answer::Shape::List, "ike");

  ASSERT_FALSE(o.error) << o.error.Message();
  ASSERT_TRUE(o.reply);
  EXPECT_EQ(o.reply->status_code, 200);
  EXPECT_EQ(o.reply->Body(), body);
  EXPECT_FALSE(o.answer_error) << o.answer_error.Message();
  // An empty list shows this message rather than a table.
  EXPECT_EQ(o.out, "No resource were found.\n\n");

  auto got = server.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].target, "/v3/vpns/ikepolicies");
  EXPECT_EQ(got[0].Header("X-Auth-Token"), kToken);
  EXPECT_EQ(got[0].Header("X-Auth-Project-Id"), "space-guid-1");
  EXPECT_EQ(got[0].Header("Accept"), "application/json");
  // A request without a body carries no Content-Type and no Expect header.
  EXPECT_EQ(got[0].Header("Content-Type"), std::nullopt);
  EXPECT_EQ(got[0].Header("Expect"), std::nullopt);
  // The trace shows the encodings that were really asked for.
  EXPECT_EQ(got[0].Header("Accept-Encoding"), "deflate, gzip");
  EXPECT_EQ(got[0].body, "");

  const std::string url = server.Url() + "/v3/vpns/ikepolicies";
  const std::string host = server.Url().substr(7);
  // The curl line masks the token and has two spaces before the URL where a --data part would
  // stand. Then come the request head with Host, User-Agent and Accept-Encoding, and after it the
  // reply head and body, each block followed by a blank line; 18 is the length of the body.
  const std::string want = "curl -s -L -X GET -H 'Accept: application/json' -H 'X-Auth-Token: " + kMask +
                           "' -H 'X-Auth-Project-Id: space-guid-1'  " + url +
                           "\n\n"
                           "GET /v3/vpns/ikepolicies HTTP/1.1\r\nHost: " +
                           host +
                           "\r\nUser-Agent: vpn-plugin\r\nAccept-Encoding: deflate, gzip\r\nAccept: "
                           "application/json\r\nX-Auth-Token: " +
                           kMask +
                           "\r\nX-Auth-Project-Id: space-guid-1\r\n\r\n\n\n"
                           "HTTP/1.1 200 Status\r\nContent-Length: 18\r\nConnection: close\r\nContent-Type: "
                           "application/json\r\n\r\n" +
                           body + "\n\n";
  EXPECT_EQ(Trace(), want);
}

TEST_F(RequestTest, PreSharedKeyReachesTheServiceButNeverTheTraceOrConsole) {
  const std::string reply = std::string(R"({"name":"c1","psk":")") + kPsk + R"(","status":"DOWN"})";
  // The service echoes the key back, so the masking of the answer is tested as well as that of the
  // request.
  TestServer server([&](const Received&) { return Answer(201, reply); });
  const std::string body = std::string(R"({"name":"c1","psk":")") + kPsk + R"(","dpd":{}})";
  // .key names the pre-shared key as a secret of the call, so it is masked wherever the trace or
  // the table would show it.
  Outcome o = Call(server.Url(), {.method = "POST", .path = "/connections", .body = body, .key = kPsk},
                   answer::Shape::Object, "connection");

  ASSERT_FALSE(o.error) << o.error.Message();
  EXPECT_EQ(o.reply->status_code, 201);
  EXPECT_FALSE(o.answer_error) << o.answer_error.Message();
  auto got = server.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  // The service still receives the real key; only what is shown is masked.
  EXPECT_EQ(got[0].body, std::string(R"({"name":"c1","psk":")") + kPsk + R"(","dpd":{}})");
  EXPECT_EQ(got[0].Header("Content-Type"), "application/json");

  const std::string masked = R"({"name":"c1","psk":")" + kMask + R"(","dpd":{}})";
  EXPECT_NE(Trace().find(" --data '" + masked + "' " + server.Url() + "/v3/vpns/connections\n\n"),
            std::string::npos)
      << Trace();
  // The length of the body shown, which tells nothing of the key's length.
  EXPECT_NE(Trace().find("Content-Length: " + std::to_string(masked.size()) + "\r\n"), std::string::npos)
      << Trace();
  EXPECT_NE(Trace().find("\r\n\r\n" + masked + "\n\n"), std::string::npos) << Trace();
  // The echoed key in the reply is masked in the trace too.
  EXPECT_NE(Trace().find(R"({"name":"c1","psk":")" + kMask + R"(","status":"DOWN"})"), std::string::npos);
  for (const char* secret : {kPsk, kToken}) {
    EXPECT_EQ(Trace().find(secret), std::string::npos) << secret;
    EXPECT_EQ(o.out.find(secret), std::string::npos) << secret;
  }
  // The table still shows the reply's other fields.
  EXPECT_NE(o.out.find("c1"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("DOWN"), std::string::npos) << o.out;
}

TEST_F(RequestTest, Replies) {
  struct Case {
    int status;
    std::string body;
    answer::Shape shape;
    // Existing note: "@" is replaced by the unexpected-response text formatted with the server's
    // URL, status and body.
    std::string want_error;  // the call's; "" for none; "@" the unexpected-response text, then the rest
    std::string want_answer_error;  // the answer's, shown under FAILED; "" for none
    bool prefix = false;            // want_answer_error is only the start of it
  };
  const std::string unexpected =
      "Unexpected response using service endpoint %s, error code = %d, message = %s";
  // A non-2xx body with a non-empty string message gives that message alone, and a 401 without one
  // adds the containers sentence. Any 2xx reply is returned, and its trouble comes from reading
  // the answer in the requested shape.
  std::vector<Case> cases = {
      {404, R"({"message":"not found","statusText":"Not Found","other":[1]})", answer::Shape::Object,
       "not found", ""},
      // No message of the service's own: the body is the reason, and a 401 still names the containers.
      {401, R"({"message":""})", answer::Shape::Object,
       "@\nUNAUTHORIZED. Containers are not ready or the container network may be down.", ""},
      {401, R"({"error":"token expired"})", answer::Shape::Object,
       "@\nUNAUTHORIZED. Containers are not ready or the container network may be down.", ""},
      {500, R"({"error":{"message":"database down"}})", answer::Shape::Object, "@", ""},
      {403, R"({"description":"quota exceeded","statusText":"Forbidden"})", answer::Shape::Object, "@", ""},
      {500, "<html>oops</html>", answer::Shape::Object, "@", ""},
      {401, "<html>oops</html>", answer::Shape::Object, "@", ""},
      {400, R"({"message":5})", answer::Shape::Object, "@", ""},
      {409, R"(["message"])", answer::Shape::Object, "@", ""},
      {400, "", answer::Shape::Object, "@", ""},
      {200, R"([{"name":"a"}])", answer::Shape::Object, "", "JSON was not understood!"},
      {204, "", answer::Shape::Object, "", "Error on umarshalling response body: ", true},
      {200, "{}", answer::Shape::Object, "", ""},
      {200, "{}", answer::Shape::List, "", ""},
      {200, R"({"ikepolicies":{}})", answer::Shape::List, "",
       "ikepolicies is of a type I don't know how to handle."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A new server for each case, so each case is on a fresh port and its URL goes into the
    // expected text.
    TestServer server([&](const Received&) { return Answer(c.status, c.body); });
    Outcome o = Call(server.Url(), {.method = "GET", .path = "/ikepolicies"}, c.shape);
    std::string want_error = c.want_error;
    if (want_error.starts_with("@")) {
      want_error = base::Sprintf(unexpected, {server.Url(), c.status, c.body}) + want_error.substr(1);
    }
    EXPECT_EQ(o.error.Message(), want_error);
    // Neither error is plain, in every case.
    EXPECT_FALSE(o.error.IsPlain());
    EXPECT_EQ(o.out, "");
    if (!want_error.empty()) {
      // When the call fails, no reply is returned at all.
      EXPECT_FALSE(o.reply);
      continue;
    }
    ASSERT_TRUE(o.reply);
    EXPECT_EQ(o.reply->status_code, c.status);
    const std::string& answer_error = o.answer_error.Message();
    if (c.prefix) {
      EXPECT_TRUE(answer_error.starts_with(c.want_answer_error)) << answer_error;
    } else {
      EXPECT_EQ(answer_error, c.want_answer_error);
    }
    EXPECT_FALSE(o.answer_error.IsPlain());
  }
}

TEST_F(RequestTest, UndecodableErrorBodiesNeverShowAKey) {
  // Even a body that is not an error record is shown with the psk value masked inside the array.
  EXPECT_EQ(ErrorReplyText(400, R"([{"psk":"s3cret","n":1}])", "http://h"),
            "Unexpected response using service endpoint http://h, error code = 400, message = "
            "[{\"psk\":\"[PRIVATE DATA HIDDEN]\",\"n\":1}]");
  // A truncated body that cannot be parsed still must not show the key.
  EXPECT_EQ(ErrorReplyText(500, R"({"psk": "s3cret)", "http://h").find("s3cret"), std::string::npos);
}

class ServerErrorTest : public vpn_test::VpnTest {};

// An error's body is read in place, as a reader of JSON reads it: the last of
// equal keys, escapes decoded; a field that is no string, or a body that is
// no JSON object, gives no record.
TEST_F(ServerErrorTest, BodiesAreReadAsTheDecoderReadsThem) {
  // 5 << 20 is 5,242,880 opening brackets and as many closing ones.
  const std::string deep =
      R"({"message":"m","x":)" + std::string(5 << 20, '[') + std::string(5 << 20, ']') + "}";
  // From these cases: the last of equal keys wins, so a later non-string message spoils the
  // record. Escapes in keys and values are decoded, and a nested error.message is not taken, which
  // leaves the message "". Null fields, arrays, trailing text and the empty body give no record.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"message":"a","message":"b"})", "b"},
      {R"({"mess\u0061ge":"caf\u00e9 \"x\"","moreInfo":"i"})", "caf\u00e9 \"x\""},
      {R"({"message":5,"message":"late"})", "late"},
      {R"({"message":"early","message":5})", std::nullopt},
      {R"({"error":{"message":"inner"},"statusText":"Bad","exception":"e"})", ""},
      {R"({"statusText":null})", std::nullopt},
      {R"([{"message":"x"}])", std::nullopt},
      {R"({"message":"x"} trailing)", std::nullopt},
      {"", std::nullopt},
      {deep, std::nullopt},  // deeper than any answer may nest
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body.substr(0, 80));
    auto record = DecodeServerError(body);
    ASSERT_EQ(record.has_value(), message.has_value());
    if (record) {
      EXPECT_EQ(record->message, *message);
    }
  }
  // Each of the four fields is read from its own key.
  auto record = DecodeServerError(R"({"statusText":"S","moreInfo":"M","exception":"E","message":"G"})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status_text + record->more_info + record->exception + record->message, "SMEG");
}

// A key that reads as a number, echoed as a number in another spelling.
TEST_F(ServerErrorTest, NumbersWithASecretsValueAreMasked) {
  base::Secrets secrets;
  secrets.Add("12");
  // The secret "12" is matched by 1.2e1, which has the value 12, and is masked as a string; 13 is
  // left as it is.
  EXPECT_EQ(ErrorReplyText(400, R"([{"description":1.2e1},13])", "http://h", secrets),
            "Unexpected response using service endpoint http://h, error code = 400, message = "
            "[{\"description\":\"[PRIVATE DATA HIDDEN]\"},13]");
}

TEST_F(RequestTest, TheCallLeavesTheBodyUndecoded) {
  TestServer server([](const Received&) { return Answer(200, "not json"); });
  // The query in the path, already encoded, reaches the server unchanged; the body is not decoded.
  Outcome o = Call(server.Url(), {.method = "DELETE", .path = "/ikepolicies?name=a%20b"},
                   answer::Shape::Object, "ike", false);
  EXPECT_FALSE(o.error);
  EXPECT_EQ(o.reply->Body(), "not json");
  EXPECT_EQ(server.Requests().at(0).target, "/v3/vpns/ikepolicies?name=a%20b");
}

TEST_F(RequestTest, EmptyHeaderValuesAreStillSent) {
  TestServer server([](const Received&) { return Answer(200, "{}"); });
  // An empty space guid must still be sent as an empty X-Auth-Project-Id, not dropped.
  login_.space.guid = "";
  Outcome o = Call(server.Url(), {.method = "GET", .path = "/gateways"});
  ASSERT_FALSE(o.error) << o.error.Message();
  EXPECT_EQ(server.Requests().at(0).Header("X-Auth-Project-Id"), "");
}

// 301, 302 and 303 turn the PUT into a GET without its body or Content-Type, while 307 and 308
// repeat the PUT with its body.
TEST_F(RequestTest, RedirectsChangeTheMethodOnlyFor301To303) {
  struct Case {
    int status;
    std::string want_method;
    bool want_body;
  };
  for (const auto& c : std::vector<Case>{{301, "GET", false},
                                         {302, "GET", false},
                                         {303, "GET", false},
                                         {307, "PUT", true},
                                         {308, "PUT", true}}) {
    SCOPED_TRACE(c.status);
    // Cleared for each status, so the searches below see only the current case's hops.
    trace_->clear();
    TestServer server([&](const Received& r) {
      // Only the first request, to the service path, is redirected; the relative Location keeps
      // the same origin, and /moved answers 200.
      if (r.target.starts_with("/v3/vpns/ikepolicies"))
        return Answer(c.status, "", "Location: /moved?x=1\r\n");
      return Answer(200, R"({"name":"a","pfs":"p"})");
    });
    Outcome o =
        Call(server.Url(), {.method = "PUT", .path = "/ikepolicies?name=a", .body = R"({"name":"b"})"});
    ASSERT_FALSE(o.error) << o.error.Message();
    EXPECT_EQ(o.reply->status_code, 200);
    auto got = server.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].method, c.want_method);
    EXPECT_EQ(got[1].target, "/moved?x=1");
    EXPECT_EQ(got[1].body, c.want_body ? R"({"name":"b"})" : "");
    EXPECT_EQ(got[1].Header("Content-Type").has_value(), c.want_body);
    // The same origin keeps the credentials.
    EXPECT_EQ(got[1].Header("X-Auth-Token"), kToken);
    EXPECT_EQ(got[1].Header("X-Auth-Project-Id"), "space-guid-1");
    // Each hop is traced.
    EXPECT_NE(Trace().find("\n\n" + c.want_method + " /moved?x=1 HTTP/1.1\r\n"), std::string::npos)
        << Trace();
    EXPECT_NE(Trace().find("\nLocation: /moved?x=1\r\n"), std::string::npos) << Trace();
  }
}

TEST_F(RequestTest, CredentialsStayWithTheOriginalOrigin) {
  // Declared first so it is destroyed last, since the first server's handler refers to it.
  TestServer other([](const Received&) { return Answer(200, R"({"name":"a","pfs":"p"})"); });
  TestServer first(
      [&](const Received&) { return Answer(308, "", "Location: " + other.Url() + "/elsewhere\r\n"); });
  Outcome o = Call(first.Url(), {.method = "POST", .path = "/ikepolicies", .body = R"({"name":"a"})"});
  ASSERT_FALSE(o.error) << o.error.Message();
  auto got = other.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, R"({"name":"a"})");
  EXPECT_EQ(got[0].Header("Accept"), "application/json");
  // Auth headers are dropped at the new origin, while Accept, the method and the body are kept.
  EXPECT_EQ(got[0].Header("X-Auth-Token"), std::nullopt);
  EXPECT_EQ(got[0].Header("X-Auth-Project-Id"), std::nullopt);
  EXPECT_EQ(first.Requests().at(0).Header("X-Auth-Token"), kToken);
}

TEST_F(RequestTest, RedirectLoopStopsAfterTen) {
  TestServer server([](const Received&) { return Answer(302, "", "Location: /loop\r\n"); });
  Outcome o = Call(server.Url(), {.method = "GET", .path = "/gateways"});
  EXPECT_FALSE(o.reply);
  // The original request and ten redirects make the eleven requests; the error names the last URL
  // asked for.
  EXPECT_EQ(o.error.Message(), "GET \"" + server.Url() + "/loop\": stopped after 10 redirects");
  EXPECT_EQ(server.Requests().size(), 11u);
}

TEST_F(RequestTest, TransportErrorsAreReturned) {
  int port = 0;
  ::close(Listen(port));  // nothing listens there any more
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  Outcome o = Call(base, {.method = "GET", .path = "/gateways"});
  EXPECT_FALSE(o.reply);
  // The error starts with the method and quoted URL, and does not contain the token.
  EXPECT_TRUE(o.error.Message().starts_with("GET \"" + base + "/v3/vpns/gateways\": ")) << o.error.Message();
  EXPECT_EQ(o.error.Message().find(kToken), std::string::npos);
  // The request was traced before it failed; no answer follows.
  EXPECT_NE(Trace().find("GET /v3/vpns/gateways HTTP/1.1\r\n"), std::string::npos);
  EXPECT_EQ(Trace().find("HTTP/1.1 "), std::string::npos) << Trace();
}

TEST_F(RequestTest, StalledTlsHandshakeIsAbandonedAfterTenSeconds) {
  int port = 0;
  // The kernel completes TCP connections through the listen backlog, but nothing ever accepts
  // them, so the TLS handshake never progresses.
  int fd = Listen(port);  // accepts TCP connections but never answers
  auto start = std::chrono::steady_clock::now();
  Outcome o = Call("https://127.0.0.1:" + std::to_string(port), {.method = "GET", .path = "/gateways"});
  auto elapsed = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_FALSE(o.reply);
  EXPECT_TRUE(o.error.Message().ends_with(": TLS handshake timeout")) << o.error.Message();
  // The bounds allow for the ten-second limit plus delay, without letting a much longer wait pass.
  EXPECT_GE(elapsed, std::chrono::seconds(10));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST_F(RequestTest, RequestsThatCannotBeBuiltEndTheCommand) {
  TestServer server([](const Received&) { return Answer(200, "{}"); });
  {
    // A newline in the token would inject a header, so the request is refused before anything is
    // sent.
    vpn_test::ScopedEnv token("VPN_TEST_TOKEN", "tok\nX-Injected: 1");
    Outcome o = Call(server.Url(), {.method = "GET", .path = "/gateways"});
    EXPECT_FALSE(o.reply);
    EXPECT_EQ(o.error.Message(),
              "Error on creating request: invalid header field value for \"X-Auth-Token\"");
  }
  {
    // Without a token the run ends before the call.
    vpn_test::ScopedEnv fail("VPN_TEST_CF_FAIL", "1");
    auto [status, out] = RunAgainst(server.Url(), {"gateways"});
    EXPECT_EQ(status, 1);
    // The progress line is printed before the token is fetched; the failed fetch then ends the run
    // with the login hint.
    EXPECT_EQ(out,
              "Getting gateways in space dev...\n"
              "FAILED\nError on creating request: UNAUTHORIZED. Use 'zelcora login' to login.\n\n");
  }
  {
    // A space in the path makes the URL fail to parse.
    Outcome o = Call(server.Url(), {.method = "GET", .path = "/gate ways"});
    EXPECT_FALSE(o.reply);
    EXPECT_TRUE(o.error.Message().starts_with("Error on creating request: parse \"" + server.Url() +
                                              "/v3/vpns/gate ways\": "))
        << o.error.Message();
  }
  // None of the three failing requests reached the server.
  EXPECT_TRUE(server.Requests().empty());
}

// "openssl s_server -www" with a fresh certificate for 127.0.0.1.
class TlsServer {
 public:
  explicit TlsServer(const std::string& dir) : cert_(dir + "/cert.pem") {
    const std::string key = dir + "/key.pem";
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=vpn-test -addext "
        "subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert_ + " 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    ::close(Listen(port_));
    std::string port = std::to_string(port_);
    std::vector<std::string> argv = {"openssl", "s_server", "-quiet", "-www", "-accept",
                                     port,      "-cert",    cert_,    "-key", key};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its output is sent to /dev/null so it does not fill the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Ready once it accepts connections.
    for (int i = 0; pid_ && i < 100 && !ready_; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      ready_ = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~TlsServer() {
    // The process is terminated and then reaped, so no zombie outlives the test.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() const { return ready_; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::string& Cert() const { return cert_; }

 private:
  std::string cert_;
  int port_ = 0;
  pid_t pid_ = 0;
  bool ready_ = false;
};

TEST_F(RequestTest, ServerCertificatesAreVerified) {
  TlsServer server(dir_);
  ASSERT_TRUE(server.Ready());
  {
    // With SSL_CERT_FILE unset, the self-signed certificate is not trusted and the error mentions
    // the certificate.
    vpn_test::ScopedEnv cert_file("SSL_CERT_FILE", nullptr);
    Outcome o =
        Call(server.Url(), {.method = "GET", .path = "/gateways"}, answer::Shape::Object, "gateway", false);
    EXPECT_FALSE(o.reply);
    EXPECT_NE(o.error.Message().find("certificate"), std::string::npos) << o.error.Message();
  }
  {
    // A certificate file named by SSL_CERT_FILE is trusted in addition.
    vpn_test::ScopedEnv cert_file("SSL_CERT_FILE", server.Cert().c_str());
    Outcome o =
        Call(server.Url(), {.method = "GET", .path = "/gateways"}, answer::Shape::Object, "gateway", false);
    ASSERT_FALSE(o.error) << o.error.Message();
    EXPECT_EQ(o.reply->status_code, 200);
  }
  {
    // So is a hashed directory named by SSL_CERT_DIR.
    const std::string certs = dir_ + "/certs";
    std::filesystem::create_directory(certs);
    std::filesystem::copy_file(server.Cert(), certs + "/test.pem");
    // openssl rehash makes the hash-named links that a certificate directory lookup needs.
    ASSERT_EQ(std::system(("openssl rehash " + certs + " 2>/dev/null").c_str()), 0);
    vpn_test::ScopedEnv cert_file("SSL_CERT_FILE", nullptr);
    vpn_test::ScopedEnv cert_dir("SSL_CERT_DIR", certs.c_str());
    Outcome o =
        Call(server.Url(), {.method = "GET", .path = "/gateways"}, answer::Shape::Object, "gateway", false);
    ASSERT_FALSE(o.error) << o.error.Message();
    EXPECT_EQ(o.reply->status_code, 200);
  }
}

}  // namespace
}  // namespace vpn
