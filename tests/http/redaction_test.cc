#include "http/redaction.h"

#include <gtest/gtest.h>

#include <string>

#include "answer/key_members.h"

namespace http {
namespace {

const std::string kMask(kRedactionMask);

// The plug-in's own rule for key members.
std::string MaskBody(std::string_view body, const base::Secrets& secrets = {}) {
  return http::MaskBody(body, secrets, answer::IsKeyMember);
}

TEST(TraceMaskTest, CredentialHeadersInAnyCase) {
  for (const char* name : {"X-Auth-Token", "x-auth-token", "Authorization", "AUTHORIZATION"}) {
    EXPECT_TRUE(IsCredentialHeader(name)) << name;
  }
  for (const char* name : {"X-Auth-Project-Id", "Accept", "X-Auth-Token2", ""}) {
    EXPECT_FALSE(IsCredentialHeader(name)) << name;
  }
}

TEST(TraceMaskTest, BodyWithoutPskKeepsItsText) {
  for (std::string body : {std::string("{ \"name\" : \"c1\",\n \"n\": 1.50 }"), std::string("[\"psk\", 1]"),
                           std::string("<html>psk</html>"), std::string()}) {
    EXPECT_EQ(MaskBody(body), body);
  }
}

TEST(TraceMaskTest, JsonBodyIsRewrittenWhenItHeldAPsk) {
  EXPECT_EQ(MaskBody("{ \"name\": \"c1\", \"psk\": \"s3cret\" }"),
            R"({"name":"c1","psk":")" + kMask + R"("})");
  // Every spelling of the key, as the JSON form decides it.
  EXPECT_EQ(MaskBody(R"({"ike":{"Pre_Shared_Key": [1]}, "PSK" : 2})"),
            R"({"ike":{"Pre_Shared_Key":")" + kMask + R"("},"PSK":")" + kMask + R"("})");
}

TEST(TraceMaskTest, SecretsAreMaskedAfterTheKeys) {
  base::Secrets secrets;
  secrets.Add("tok-1");
  EXPECT_EQ(MaskBody(R"({ "a": "tok-1", "psk": "x" })", secrets),
            R"({"a":")" + kMask + R"(","psk":")" + kMask + R"("})");
  EXPECT_EQ(MaskBody("<p>tok-1</p>", secrets), "<p>" + kMask + "</p>");
  EXPECT_EQ(MaskHeaderLines("Set-Cookie: s=tok-1\r\nX-Auth-Token: tok-1\r\n", secrets),
            "Set-Cookie: s=" + kMask + "\r\nX-Auth-Token: " + kMask + "\r\n");
}

TEST(TraceMaskTest, TextThatIsNotJsonIsMaskedTextually) {
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      // Truncated JSON.
      {R"({"name":"c1","psk" : "s3cret","mtu":)", R"({"name":"c1","psk" : ")" + kMask + R"(","mtu":)"},
      // Escaped quotes inside the key do not end it early.
      {R"({"psk":"a\"b", x})", R"({"psk":")" + kMask + R"(", x})"},
      // An unterminated key runs to the end.
      {R"({"psk":"abc)", R"({"psk":")" + kMask},
      // Values that are not strings.
      {R"({"psk": 12345, x, "psk":{"k":"}"}, "psk":[1,[2]] tail)",
       R"({"psk": ")" + kMask + R"(", x, "psk":")" + kMask + R"(", "psk":")" + kMask + R"(" tail)"},
      // Several keys, and "psk" that is not a key.
      {R"(psk "psk" "psk":"a" "psk":"b")", R"(psk "psk" "psk":")" + kMask + R"(" "psk":")" + kMask + R"(")"},
      {R"("psk":)", R"("psk":)"},
      // A key spelt with escapes is still the key.
      {R"({"ps\u006B" : "s3cret","mtu":)", R"({"ps\u006B" : ")" + kMask + R"(","mtu":)"},
      {R"({"\u0070sk":"s3cret"} trailing)", R"({"\u0070sk":")" + kMask + R"("} trailing)"},
      {R"({"ps\u00eb":"kept",)", R"({"ps\u00eb":"kept",)"},
      // Any spelling of the key.
      {R"({"ike_PSK" : 1, "preShared\u004bey":"s3cret" ,)",
       R"({"ike_PSK" : ")" + kMask + R"(", "preShared\u004bey":")" + kMask + R"(" ,)"},
      // A key the tokens hide: after an escaped closing quote, or inside a string.
      {R"({"name":"c1\","psk":"s3cret"})", R"({"name":"c1\","psk":")" + kMask + R"("})"},
      {R"(["x \"psk": "s3cret"])", R"(["x \"psk": ")" + kMask + R"("])"},
      {R"({"description":"a psk", "mtu":)", R"({"description":"a psk", "mtu":)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskBody(c.body), c.want) << c.body;
}

TEST(TraceMaskTest, InvalidUtf8NeverThrowsAndNeverLeaks) {
  const std::string body = "{\"name\":\"\xff\xfe\",\"psk\":\"s3cret\xc3\"}";
  std::string out;
  ASSERT_NO_THROW(out = MaskBody(body));
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_NE(out.find(kMask), std::string::npos) << out;
}

TEST(TraceMaskTest, DeepNestingDoesNotExhaustTheStack) {
  const size_t depth = 200000;
  std::string valid = std::string(depth, '[') + R"({"psk":"s3cret"})" + std::string(depth, ']');
  std::string out = MaskBody(valid);
  EXPECT_EQ(out.find("s3cret"), std::string::npos);
  std::string escaped = std::string(300, '[') + R"({"ps\u006b":"s3cret"})" + std::string(300, ']');
  EXPECT_EQ(MaskBody(escaped).find("s3cret"), std::string::npos);
  std::string broken = R"({"psk":)" + std::string(depth, '[');
  EXPECT_EQ(MaskBody(broken), R"({"psk":")" + kMask + R"(")");
}

TEST(TraceMaskTest, BrokenBodiesAreReadOnce) {
  // Every quote here may open a key; reading from each one again would take
  // hours.
  std::string escaped_quotes = "[\"";
  for (int i = 0; i < 200000; ++i) escaped_quotes += "\\\"";
  std::string closed = escaped_quotes + "psk\": \"s3cret\"";
  EXPECT_EQ(MaskBody(closed), escaped_quotes + "psk\": \"" + kMask + "\"");
  std::string open = escaped_quotes + "psk";
  EXPECT_EQ(MaskBody(open), open);
}

TEST(TraceMaskTest, HeaderLines) {
  const std::string head =
      "HTTP/1.1 200 OK: Authorization: x\r\n"
      "Content-Type: application/json\r\n"
      "x-auth-token:tok-1\r\n"
      " folded-rest-of-token\r\n"
      "Authorization : Bearer abc\n"
      "X-Auth-Project-Id: space\r\n"
      "\r\n";
  EXPECT_EQ(MaskHeaderLines(head),
            "HTTP/1.1 200 OK: Authorization: x\r\n"
            "Content-Type: application/json\r\n"
            "x-auth-token: " +
                kMask +
                "\r\n"
                "Authorization : " +
                kMask +
                "\n"
                "X-Auth-Project-Id: space\r\n"
                "\r\n");
}

}  // namespace
}  // namespace http
