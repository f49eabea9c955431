#include "base/secrets.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(SecretsTest, UrlPasswordsAreMaskedAsWrittenAndDecoded) {
  struct Case {
    const char* url;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"http://u:s3%63r3t@h:1/x", "s3%63r3t and s3cr3t", "[PRIVATE DATA HIDDEN] and [PRIVATE DATA HIDDEN]"},
      {"http://u:pw@[zz", "parse \"http://u:pw@[zz/v3\"", "parse \"http://u:[PRIVATE DATA HIDDEN]@[zz/v3\""},
      {"http://u@h/a:b@c", "u@h a:b", "u@h a:b"},  // no password: the path's "@" is no userinfo
      {"http://h/", "nothing", "nothing"},
      {"http://u:%zz%4@h", "%zz%4", "[PRIVATE DATA HIDDEN]"},  // broken escapes stay as written
  };
  for (const auto& c : cases) {
    Secrets secrets;
    secrets.AddUrlPassword(c.url);
    EXPECT_EQ(secrets.Mask(c.text), c.want) << c.url;
    EXPECT_EQ(secrets.Within(c.text), std::string(c.text) != c.want) << c.url;
  }
}

}  // namespace
}  // namespace base
