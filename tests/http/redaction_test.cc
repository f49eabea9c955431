#include "http/redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

const std::string kMask(kRedactionMask);

TEST(TraceMaskTest, CredentialHeadersInAnyCase) {
  for (const char* name : {"X-Auth-Token", "x-auth-token", "Authorization", "AUTHORIZATION"}) {
    EXPECT_TRUE(IsCredentialHeader(name)) << name;
  }
  for (const char* name : {"X-Auth-Project-Id", "Accept", "X-Auth-Token2", ""}) {
    EXPECT_FALSE(IsCredentialHeader(name)) << name;
  }
}

TEST(TraceMaskTest, MasksPskAtEveryDepthKeepingKeyOrder) {
  auto doc = nlohmann::ordered_json::parse(
      R"({"z":1,"psk":"top","list":[{"psk":"in-list"},[{"a":{"psk":{"deep":"object"}}}]],"a":{"psk":42}})");
  EXPECT_EQ(MaskPsk(doc), 4);
  EXPECT_EQ(doc.dump(), R"({"z":1,"psk":")" + kMask + R"(","list":[{"psk":")" + kMask +
                            R"("},[{"a":{"psk":")" + kMask + R"("}}]],"a":{"psk":")" + kMask + R"("}})");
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
  };
  for (const auto& c : cases) EXPECT_EQ(MaskBody(c.body), c.want) << c.body;
}

TEST(TraceMaskTest, InvalidUtf8NeverThrowsAndNeverLeaks) {
  const std::string body = "{\"name\":\"\xff\xfe\",\"psk\":\"s3cret\xc3\"}";
  std::string out;
  ASSERT_NO_THROW(out = MaskBody(body));
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_NE(out.find(kMask), std::string::npos) << out;

  auto doc = nlohmann::ordered_json::object({{"name", "\xff"}, {"psk", "\xfe"}});
  EXPECT_EQ(MaskPsk(doc), 1);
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
