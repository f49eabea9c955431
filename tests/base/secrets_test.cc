#include "base/secrets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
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

TEST(SecretsTest, MaskUrlPasswordNeedsNoSecretsOfItsOwn) {
  EXPECT_EQ(MaskUrlPassword("parse http://u:pw@h", "http://u:pw@h"),
            "parse http://u:[PRIVATE DATA HIDDEN]@h");
  EXPECT_EQ(MaskUrlPassword("nothing", "http://h/"), "nothing");
}

TEST(IsKeyMemberTest, AnySpellingOfThePreSharedKey) {
  for (const char* name :
       {"psk", "PSK", "Psk", "pre_shared_key", "preSharedKey", "Pre-Shared-Key", "pre shared key",
        "PRESHAREDKEY", "_psk_", "ike_psk", "psk_hint", "pre_shared_secret", "p\xc3\xa9sk"}) {
    EXPECT_TRUE(IsKeyMember(name)) << name;
  }
  for (const char* name : {"", "auth_mode", "ps", "shared_key", "p_s_x", "pre", "peer_id", "presharing"}) {
    EXPECT_FALSE(IsKeyMember(name)) << name;
  }
}

const std::string kMask(kRedactionMask);

TEST(SecretsDocumentTest, MasksKeyMembersAtEveryDepthKeepingKeyOrder) {
  auto doc = nlohmann::ordered_json::parse(
      R"({"z":1,"psk":"top","list":[{"psk":"in-list"},[{"a":{"psk":{"deep":"object"}}}]],"a":{"psk":42}})");
  EXPECT_EQ(Secrets().Mask(doc), 4u);
  EXPECT_EQ(doc.dump(), R"({"z":1,"psk":")" + kMask + R"(","list":[{"psk":")" + kMask +
                            R"("},[{"a":{"psk":")" + kMask + R"("}}]],"a":{"psk":")" + kMask + R"("}})");

  auto invalid = nlohmann::ordered_json::object({{"name", "\xff"}, {"psk", "\xfe"}});
  EXPECT_EQ(Secrets().Mask(invalid), 1u);
}

TEST(SecretsDocumentTest, MasksSecretsInValuesAndMemberNames) {
  Secrets secrets;
  secrets.Add("s3cret");
  auto doc =
      nlohmann::json::parse(R"({"b":["x s3cret y", 1], "a-s3cret": {"s3cret": true}, "ike_psk": "s3cret"})");
  EXPECT_EQ(secrets.Mask(doc), 1u);
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"b":["x )" + kMask + R"( y", 1], "a-)" + kMask + R"(": {")" +
                                       kMask + R"(": true}, "ike_psk": ")" + kMask + R"("})"));
  // A name that holds a key stays a key member when a secret in it is masked.
  Secrets sk;
  sk.Add("sk");
  auto named = nlohmann::json::parse(R"({"psk":"v"})");
  EXPECT_EQ(sk.Mask(named), 1u);
  EXPECT_EQ(named, nlohmann::json::parse(R"({"p)" + kMask + R"(":")" + kMask + R"("})"));
}

TEST(SecretsDocumentTest, DeepNestingDoesNotExhaustTheStack) {
  const size_t depth = 200000;
  auto doc = nlohmann::json::parse(std::string(depth, '[') + R"({"psk":"s3cret"})" + std::string(depth, ']'));
  EXPECT_EQ(Secrets().Mask(doc), 1u);
}

}  // namespace
}  // namespace base
