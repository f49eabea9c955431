#include "http/request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "answer/masked_body.h"
#include "http/redaction.h"

namespace http {
namespace {

const std::string kMask(kRedactionMask);

TEST(RequestFormTest, SanitizeLeavesTheOriginalAlone) {
  Request r{"POST",
            "https://h/v3/vpns/connections",
            {{"X-Auth-Token", "t"}, {"Authorization", "Bearer t"}, {"X-Auth-Project-Id", "s"}},
            R"({"psk":"k"})",
            {},
            true};
  r.mask_body = answer::WriteMaskedBody;
  Request s = Sanitize(r);
  EXPECT_EQ(GetHeadersForCurl(s),
            "-H 'X-Auth-Token: " + kMask + "' -H 'Authorization: " + kMask + "' -H 'X-Auth-Project-Id: s'");
  EXPECT_EQ(*s.body, R"({"psk":")" + kMask + R"("})");
  EXPECT_EQ(r.header[0].second, "t");
  EXPECT_EQ(*r.body, R"({"psk":"k"})");
}

// A secret is masked by value wherever it stands: in a URL's userinfo, in
// another header, inside any text of the body.
TEST(RequestFormTest, SanitizeMasksKnownSecretsEverywhere) {
  Request r{"PUT",
            "https://u:pw-9@h/v3/vpns/connections?name=c",
            {{"X-Note", "tok-1"}},
            R"({"d":"has k-77 in it"})",
            {},
            true};
  r.secrets.Add("pw-9");
  r.secrets.Add("tok-1");
  r.secrets.Add("k-77");
  Request s = Sanitize(r);
  const std::string line = CurlLine(s);
  for (const char* secret : {"pw-9", "tok-1", "k-77"})
    EXPECT_EQ(line.find(secret), std::string::npos) << line;
  EXPECT_NE(line.find("has " + kMask + " in it"), std::string::npos) << line;
  const std::string wire =
      ResponseWireForm({200, "HTTP/1.1 200 OK\r\nSet-Cookie: s=tok-1\r\nX-Title: \x1b]0;owned\x07\r\n\r\n",
                        "{\"PSK\":\"k-77\",\"m\":\"\x1b[2J\"}", ""},
                       r.secrets, answer::WriteMaskedBody);
  EXPECT_EQ(wire, "HTTP/1.1 200 OK\r\nSet-Cookie: s=" + kMask +
                      "\r\nX-Title: \\x1b]0;owned\\x07\r\n\r\n{\"PSK\":\"" + kMask +
                      "\",\"m\":\"\\x1b[2J\"}");
}

// The request is traced as the transfer wrote its head, with the length sent
// and credentials masked; one that never went out, as it was handed over.
TEST(RequestFormTest, WireFormIsTheHeadThatWentOut) {
  Request r{"POST",
            "http://u:pw-9@h:8/v3/vpns/connections?name=pw-9",
            {{"X-Auth-Token", "tok-1"}},
            R"({"psk":"key-77"})",
            {},
            true};
  r.secrets.AddUrlPassword(r.url);
  r.secrets.Add("tok-1");
  r.secrets.Add("key-77");
  r.mask_body = answer::WriteMaskedBody;
  const URLParts url{r.url, "http", "h", "8", "h:8", "/v3/vpns/connections?name=pw-9"};
  const std::string sent =
      "POST /v3/vpns/connections?name=pw-9 HTTP/1.1\r\nHost: h:8\r\nAuthorization: Basic dTpwdy05\r\n"
      "X-Auth-Token: tok-1\r\nContent-Length: 16\r\n\r\n";
  EXPECT_EQ(RequestWireForm(sent, Sanitize(r), url),
            "POST /v3/vpns/connections?name=" + kMask + " HTTP/1.1\r\nHost: h:8\r\nAuthorization: " + kMask +
                "\r\nX-Auth-Token: " + kMask + "\r\nContent-Length: 16\r\n\r\n{\"psk\":\"" + kMask + "\"}");
  EXPECT_EQ(RequestWireForm("", Sanitize(r), url), "POST /v3/vpns/connections?name=" + kMask +
                                                       " HTTP/1.1\r\nX-Auth-Token: " + kMask +
                                                       "\r\n\r\n{\"psk\":\"" + kMask + "\"}");
}

// The traced curl line can be pasted into a shell: every word comes back
// exactly, and nothing in a value runs.
TEST(RequestFormTest, CurlLineIsShellSafe) {
  const std::string description = "it's $(touch /tmp/pwned) `id` \"q\" \\ ;|&<>*?~ \n end";
  Request r{"POST",
            "https://h/v3/vpns/ikepolicies?name=a b",
            {{"X-Note", "a'b"}},
            "{\"description\":\"" + description + "\"}",
            {},
            false};
  const std::string line = CurlLine(r);
  EXPECT_TRUE(line.starts_with("curl -s -L -X POST -H 'X-Note: a'\\''b' --data '")) << line;
  // The shell splits the line into exactly the words curl would get.
  const std::string script = "set -- " + line.substr(5) + "; for w; do printf '%s\\0' \"$w\"; done";
  FILE* out = ::popen(("sh -c " + ShellQuote(script)).c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string words;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) words.append(buf, n);
  EXPECT_EQ(::pclose(out), 0);
  const std::string want =
      std::string("-s\0-L\0-X\0POST\0-H\0X-Note: a'b\0--data\0", 36) + *r.body + '\0' + r.url + '\0';
  EXPECT_EQ(words, want);
  EXPECT_EQ(ShellQuote("https://h:1/v3/vpns/gateways"), "https://h:1/v3/vpns/gateways");
  EXPECT_EQ(ShellQuote(""), "''");
}

}  // namespace
}  // namespace http
