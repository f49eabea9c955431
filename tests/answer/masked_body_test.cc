#include "answer/masked_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace answer {
namespace {

const std::string kMask(base::kRedactionMask);

std::string MaskBody(std::string_view body, const base::Secrets& secrets = {}) {
  return MaskedBody(body, secrets);
}

TEST(MaskedBodyTest, BodyWithoutPskKeepsItsText) {
  for (std::string body : {std::string("{ \"name\" : \"c1\",\n \"n\": 1.50 }"), std::string("[\"psk\", 1]"),
                           std::string("<html>psk</html>"), std::string()}) {
    EXPECT_EQ(MaskBody(body), body);
  }
}

TEST(MaskedBodyTest, JsonBodyIsRewrittenWhenItHeldAPsk) {
  EXPECT_EQ(MaskBody("{ \"name\": \"c1\", \"psk\": \"s3cret\" }"),
            R"({"name":"c1","psk":")" + kMask + R"("})");
  // Every spelling of the key, as the JSON form decides it.
  EXPECT_EQ(MaskBody(R"({"ike":{"Pre_Shared_Key": [1]}, "PSK" : 2})"),
            R"({"ike":{"Pre_Shared_Key":")" + kMask + R"("},"PSK":")" + kMask + R"("})");
}

TEST(MaskedBodyTest, SecretsAreMaskedAfterTheKeys) {
  base::Secrets secrets;
  secrets.Add("tok-1");
  EXPECT_EQ(MaskBody(R"({ "a": "tok-1", "psk": "x" })", secrets),
            R"({"a":")" + kMask + R"(","psk":")" + kMask + R"("})");
  EXPECT_EQ(MaskBody("<p>tok-1</p>", secrets), "<p>" + kMask + "</p>");
}

TEST(MaskedBodyTest, TextThatIsNotJsonIsMaskedTextually) {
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

TEST(MaskedBodyTest, InvalidUtf8NeverThrowsAndNeverLeaks) {
  const std::string body = "{\"name\":\"\xff\xfe\",\"psk\":\"s3cret\xc3\"}";
  std::string out;
  ASSERT_NO_THROW(out = MaskBody(body));
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_NE(out.find(kMask), std::string::npos) << out;
}

TEST(MaskedBodyTest, DeepNestingDoesNotExhaustTheStack) {
  const size_t depth = 200000;
  std::string valid = std::string(depth, '[') + R"({"psk":"s3cret"})" + std::string(depth, ']');
  std::string out = MaskBody(valid);
  EXPECT_EQ(out.find("s3cret"), std::string::npos);
  std::string escaped = std::string(300, '[') + R"({"ps\u006b":"s3cret"})" + std::string(300, ']');
  EXPECT_EQ(MaskBody(escaped).find("s3cret"), std::string::npos);
  std::string broken = R"({"psk":)" + std::string(depth, '[');
  EXPECT_EQ(MaskBody(broken), R"({"psk":")" + kMask + R"(")");
}

TEST(MaskedBodyTest, BrokenBodiesAreReadOnce) {
  // Every quote here may open a key; reading from each one again would take
  // hours.
  std::string escaped_quotes = "[\"";
  for (int i = 0; i < 200000; ++i) escaped_quotes += "\\\"";
  std::string closed = escaped_quotes + "psk\": \"s3cret\"";
  EXPECT_EQ(MaskBody(closed), escaped_quotes + "psk\": \"" + kMask + "\"");
  std::string open = escaped_quotes + "psk";
  EXPECT_EQ(MaskBody(open), open);
}

// A key that reads as a number may come back as a number, in any spelling.
TEST(MaskedBodyTest, NumbersWithASecretsValueAreMasked) {
  base::Secrets secrets;
  secrets.Add("12");
  const std::string m = "\"" + kMask + "\"";
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      // As it is, blanks and all.
      {R"({"description":12, "mtu": 1.2e1, "n": 13})",
       R"({"description":)" + m + R"(, "mtu": )" + m + R"(, "n": 13})"},
      {"12", m},
      // Compact, for the key it holds.
      {R"({"psk":"k", "d": [120e-1, 12.5]})", R"({"psk":)" + m + R"(,"d":[)" + m + ",12.5]}"},
      // Text that is no JSON: where a value stands.
      {R"({"description":12, "mtu":)", R"({"description":)" + m + R"(, "mtu":)"},
      {"<p>12</p> [12, x12]", "<p>12</p> [" + m + ", x12]"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskBody(c.body, secrets), c.want) << c.body;
}

// Written compact, a body keeps its tokens as the service wrote them: escapes,
// the spelling of numbers, repeated keys (each key member masked), at any depth.
TEST(MaskedBodyTest, CompactBodiesKeepTheirTokens) {
  const std::string m = "\"" + kMask + "\"";
  const std::string deep = std::string(300, '[') + R"({"ps\u006b" : "s3cret"})" + std::string(300, ']');
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {R"({ "a" : "\u00e9\/", "psk" : "x", "a" : 1E2, "n" : [-0, true, null], "PSK": {"k": [1]} })",
       R"({"a":"\u00e9\/","psk":)" + m + R"(,"a":1E2,"n":[-0,true,null],"PSK":)" + m + "}"},
      {deep, std::string(300, '[') + R"({"ps\u006b":)" + m + "}" + std::string(300, ']')},
      // Nothing after the value: a reader of JSON stops at a NUL byte.
      {std::string(R"({"psk":1})") + '\0' + R"( "psk": "s3cret")", R"({"psk":)" + m + "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskBody(c.body), c.want) << c.body;
}

// Text after a NUL byte is no part of the JSON, but it is shown: masked as text.
TEST(MaskedBodyTest, TextAfterTheValueIsMaskedAsText) {
  base::Secrets secrets;
  secrets.Add("tok-1");
  const std::string body = std::string("{\"a\": 1}\n") + '\0' + R"( "psk": "s3cret" tok-1)";
  EXPECT_EQ(MaskBody(body, secrets),
            std::string("{\"a\": 1}\n") + '\0' + R"( "psk": ")" + kMask + "\" " + kMask);
}

TEST(MaskedBodyTest, ALargeBodyGoesOnInPieces) {
  // Nothing to mask: the body itself, in one view.
  const std::string plain = R"({"d":")" + std::string(size_t{1} << 20, 'x') + R"(","n":[1,2]})";
  std::vector<std::string_view> views;
  WriteMaskedBody(plain, {}, [&](std::string_view piece) { views.push_back(piece); });
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].data(), plain.data());
  EXPECT_EQ(views[0].size(), plain.size());

  // Rewritten: pieces of about 64 KiB.
  std::string keyed = "[";
  for (int i = 0; i < 40000; ++i) keyed += R"({"psk":"k","name":"a name of some length"},)";
  keyed.back() = ']';
  std::vector<size_t> sizes;
  std::string whole;
  WriteMaskedBody(keyed, {}, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    whole += piece;
  });
  EXPECT_GT(sizes.size(), 10u);
  for (size_t size : sizes) EXPECT_LT(size, size_t{65} << 10);
  EXPECT_EQ(whole.find(R"("psk":"k")"), std::string::npos);
  EXPECT_TRUE(whole.starts_with(R"([{"psk":")" + kMask + R"(","name":"a name of some length"},{)"));
}

}  // namespace
}  // namespace answer
