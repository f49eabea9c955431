#include "http/redaction.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

const std::string kMask(kRedactionMask);

TEST(TraceMaskTest, WithoutARuleOnlyTheSecretsAreMasked) {
  base::Secrets secrets;
  secrets.Add("tok-1");
  EXPECT_EQ(MaskBody(R"({"psk":"tok-1","n":1})", secrets, nullptr), R"({"psk":")" + kMask + R"(","n":1})");
}

TEST(TraceMaskTest, CredentialHeadersInAnyCase) {
  for (const char* name : {"X-Auth-Token", "x-auth-token", "Authorization", "AUTHORIZATION"}) {
    EXPECT_TRUE(IsCredentialHeader(name)) << name;
  }
  for (const char* name : {"X-Auth-Project-Id", "Accept", "X-Auth-Token2", ""}) {
    EXPECT_FALSE(IsCredentialHeader(name)) << name;
  }
}

TEST(TraceMaskTest, SecretsInHeaderValues) {
  base::Secrets secrets;
  secrets.Add("tok-1");
  EXPECT_EQ(MaskHeaderLines("Set-Cookie: s=tok-1\r\nX-Auth-Token: tok-1\r\n", secrets),
            "Set-Cookie: s=" + kMask + "\r\nX-Auth-Token: " + kMask + "\r\n");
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
