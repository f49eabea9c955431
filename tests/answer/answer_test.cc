/*
 * Checks that the error ReadAnswer returns for a body it cannot decode hides a quoted number when
 * that number is a registered secret.
 */
#include "answer/answer.h"

#include <gtest/gtest.h>

#include <string>

#include "vpn/vpn_fixture.h"

namespace answer {
namespace {

class ReadAnswerTest : public vpn_test::VpnTest {};

// The decoder's words may quote a number of the body, which may be a key.
TEST_F(ReadAnswerTest, TheDecodersWordsShowNoSecret) {
  base::Secrets secrets;
  secrets.Add("9e99999");
  secrets.Add("77");
  struct Case {
    std::string body;
    std::string want;
  };
  const std::string prefix = "Error on umarshalling response body: ";
  // 90e99998 is the secret 9e99999 spelt another way and is expected hidden too; 8e99999 is no
  // secret and shows; the 77x error quotes a position, not the secret 77.
  const Case cases[] = {
      {R"({"a":9e99999})", prefix + "number overflow parsing '[PRIVATE DATA HIDDEN]'"},
      {R"({"a":[90e99998]})", prefix + "number overflow parsing '[PRIVATE DATA HIDDEN]'"},
      {R"({"a":8e99999})", prefix + "number overflow parsing '8e99999'"},
      {R"({"a":77x})",
       prefix + "parse error at line 1, column 8: syntax error while parsing object - invalid literal"},
  };
  for (const auto& c : cases) {
    auto answer = ReadAnswer(c.body, Shape::Object, secrets);
    ASSERT_FALSE(answer) << c.body;
    EXPECT_EQ(answer.GetError().Message(), c.want) << c.body;
  }
}

}  // namespace
}  // namespace answer
