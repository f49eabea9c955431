#include "http/request.h"

#include <gtest/gtest.h>

#include <string>

#include "http/redaction.h"

namespace http {
namespace {

const std::string kMask(kRedactionMask);

TEST(RequestFormTest, SanitizeLeavesTheOriginalAlone) {
  Request r{"POST",
            "https://h/v3/vpns/connections",
            {{"X-Auth-Token", "t"}, {"Authorization", "Bearer t"}, {"X-Auth-Project-Id", "s"}},
            R"({"psk":"k"})"};
  Request s = sanitize(r);
  EXPECT_EQ(getHeadersForCurl(s),
            "-H 'X-Auth-Token: " + kMask + "' -H 'Authorization: " + kMask + "' -H 'X-Auth-Project-Id: s'");
  EXPECT_EQ(*s.Body, R"({"psk":")" + kMask + R"("})");
  EXPECT_EQ(r.Header[0].second, "t");
  EXPECT_EQ(*r.Body, R"({"psk":"k"})");
}

}  // namespace
}  // namespace http
