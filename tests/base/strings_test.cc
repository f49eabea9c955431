#include "base/strings.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(TrimSpaceTest, RemovesWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimSpace(" \t\r\n a b \v\f\n"), "a b");
  EXPECT_EQ(TrimSpace(" \n"), "");
  EXPECT_EQ(TrimSpace("x"), "x");
}

TEST(StringsTest, CaseAndSplitTouchOnlyWhatTheySay) {
  EXPECT_EQ(Lower("AbC-\xC3\x89"), "abc-\xC3\x89");
  EXPECT_EQ(Upper("vpn_endpoint"), "VPN_ENDPOINT");
  EXPECT_TRUE(EqualFold("X-Auth-Token", "x-auth-TOKEN"));
  EXPECT_FALSE(EqualFold("psk", "pskx"));
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("", ','), std::vector<std::string>{""});
  EXPECT_EQ(JsonErrorText("[json.exception.parse_error.101] parse error at line 1"), "parse error at line 1");
  EXPECT_EQ(JsonErrorText("[other] x"), "[other] x");
}

}  // namespace
}  // namespace base
