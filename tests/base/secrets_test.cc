#include "base/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

const std::string kMask(kRedactionMask);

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
      // Passwords that end the authority early: the userinfo ends at the last "@".
      {"http://u:Pa/ss99@h:1", "parse \"http://u:Pa/ss99@h:1\"",
       "parse \"http://u:[PRIVATE DATA HIDDEN]@h:1\""},
      {"http://u:Pa?s#s99@h", "u:Pa?s#s99@h", "u:[PRIVATE DATA HIDDEN]@h"},
      {"http://u:Pa\\ss99@h", "parse \"http://u:Pa\\\\ss99@h\"",
       "parse \"http://u:[PRIVATE DATA HIDDEN]@h\""},
      {"http://h:8080/a?n=x@y", "h:8080/a?n=x@y", "h:8080/a?n=x@y"},  // a port and a path: no password
      // As the Basic scheme sends it: Base64 of "user:password", both decoded.
      {"http://user:S3cretPw@h", "Basic dXNlcjpTM2NyZXRQdw==", "Basic [PRIVATE DATA HIDDEN]"},
      {"http://us%65r:S3cret%50w@h", R"({"a":"Basic dXNlcjpTM2NyZXRQdw=="})",
       R"({"a":"Basic [PRIVATE DATA HIDDEN]"})"},
      {"http://u:pw1@h", "dTpwdzE= dTpwdw", "[PRIVATE DATA HIDDEN] dTpwdw"},
  };
  for (const auto& c : cases) {
    Secrets secrets;
    secrets.AddUrlPassword(c.url);
    EXPECT_EQ(secrets.Mask(c.text), c.want) << c.url;
    EXPECT_EQ(secrets.Within(c.text), std::string(c.text) != c.want) << c.url;
  }
}

TEST(SecretsTest, EverySpellingOfASecretIsMaskedWholeRunAndAll) {
  struct Case {
    std::vector<std::string> secrets;
    std::string text;
    std::string want;
  };
  const std::string m = kMask;
  const Case cases[] = {
      // JSON escapes of every kind, hex digits in either case, decoded on the way.
      {{"cl\u00e9-secr\u00e8te-42"}, R"({"k":"cl\u00e9-secr\u00E8te-42"})", R"({"k":")" + m + R"("})"},
      {{"Super-Key-9"},
       R"("\u0053\u0075\u0070\u0065\u0072\u002d\u004b\u0065\u0079\u002D\u0039")",
       "\"" + m + "\""},
      {{"Key\rSecret77"}, R"(["Key\rSecret77", "Key\u000dSecret77"])", "[\"" + m + "\", \"" + m + "\"]"},
      {{"Key\rSecret77"}, "raw Key\rSecret77 too", "raw " + m + " too"},
      {{"a/b\"c\\d"}, R"(a\/b\"c\\d and a/b\u0022c\u005cd)", m + " and " + m},
      {{"k\U0001F600ey1"},
       R"(k\ud83d\ude00ey1 -- k\uD83D\uDE00ey1 -- k)"
       "\U0001F600"
       "ey1",
       m + " -- " + m + " -- " + m},
      // An escaped backslash is no escape: "\\u0053" reads as "\u0053" written out.
      {{"Supersecret"}, R"(\\u0053upersecret)", R"(\\u0053upersecret)"},
      // Broken escapes and lone surrogates are text like any other.
      {{"Supersecret"}, R"(\ud800\u12 \x53 \)", R"(\ud800\u12 \x53 \)"},
      // Touching and overlapping matches are one run.
      {{"abcd"}, "abcdabcdXYZabcd", m + "XYZ" + m},
      {{"abcd"}, "abcd, abcd", m},  // two bytes apart: one mask
      {{"abcdef", "defghi"}, "xabcdefghiy", "x" + m + "y"},
      {{"aab4"}, "aaab4", "a" + m},
      // A secret with a backslash of its own, as written and as JSON writes it.
      {{"ab\\ncd"}, R"(x ab\ncd y "ab\\ncd")", "x " + m + " y \"" + m + "\""},
      // Bytes that are no UTF-8 match only themselves.
      {{"\xff\xfe"
        "ab"},
       "x\xff\xfe"
       "ab..\xff"
       "ab",
       "x" + m +
           "..\xff"
           "ab"},
      // Short secrets only where they stand whole.
      {{"a"}, "gateway-1", "gateway-1"},
      {{"a"}, "a", m},
      {{"a"},
       R"({"n":"a","m":"gateway","o":"\u0061"})",
       R"({"n":")" + m + R"(","m":"gateway","o":")" + m + R"("})"},
      {{"\u00e9t\u00e9"}, "\u00e9t\u00e9 \"\u00e9t\u00e9\"", "\u00e9t\u00e9 \"" + m + "\""},
  };
  for (const auto& c : cases) {
    Secrets secrets;
    for (const auto& s : c.secrets) secrets.Add(s);
    EXPECT_EQ(secrets.Mask(c.text), c.want) << c.text;
    EXPECT_EQ(secrets.Within(c.text), c.text != c.want) << c.text;
  }
}

TEST(SecretsTest, ShortUrlPasswordsAreMaskedInTheUserinfoAlone) {
  Secrets secrets;
  secrets.AddUrlPassword("http://u:a@h/");
  EXPECT_EQ(secrets.Mask("GET \"http://u:a@h/v3/vpns/gateways?name=gateway-1\""),
            "GET \"http://u:" + kMask + "@h/v3/vpns/gateways?name=gateway-1\"");
}

TEST(SecretsTest, MaskingKeepsTheOutputBounded) {
  Secrets secrets;
  secrets.Add("x");
  secrets.Add("abcd");
  const std::string plain(1 << 20, 'x');
  EXPECT_EQ(secrets.Mask(plain), plain);
  std::string repeated;
  for (int i = 0; i < 1 << 18; ++i) repeated += "abcd";
  EXPECT_EQ(secrets.Mask(repeated), kMask);
  std::string list = "[";
  for (int i = 0; i < 1 << 18; ++i) list += "\"x\",";
  list += "\"x\"]";
  EXPECT_LT(secrets.Mask(list).size(), 6 * list.size());
}

// A key that reads as a number may come back as a JSON number in any spelling.
TEST(SecretsTest, NumbersWithASecretsValueMatch) {
  struct Case {
    const char* secret;
    std::vector<std::string> matching, other;
  };
  const Case cases[] = {
      {"12",
       {"12", "12.0", "1.2e1", "1.2E+1", "120e-1", "0.012e3", "12.0000000000000001"},
       {"-12", "13", "1.2", "120", "12.000000000000002"}},
      {"98765432101", {"9.8765432101e10", "98765432101.00"}, {"9.8765432102e10", "98765432100"}},
      // Beyond a double: the digits decide.
      {"9e99999", {"9e99999", "90e99998", "0.9e100000"}, {"9e99998", "1e99999"}},
      // A reader takes 1e-400 for 0.
      {"0", {"0", "-0", "0.0e7", "1e-400"}, {"1", "0x0"}},
      {"-.5", {"-0.5", "-5e-1"}, {"0.5", "-5"}},
      {"012", {"12", "1.2e1"}, {"012x"}},
      // Not a number: no number matches it.
      {"tok-1", {}, {"1", "-1"}},
      {"1e", {}, {"1"}},
  };
  for (const auto& c : cases) {
    Secrets secrets;
    secrets.Add(c.secret);
    for (const auto& token : c.matching)
      EXPECT_TRUE(secrets.NumberMatches(token)) << c.secret << " " << token;
    for (const auto& token : c.other) EXPECT_FALSE(secrets.NumberMatches(token)) << c.secret << " " << token;
    EXPECT_EQ(secrets.AnyNumber(), !c.matching.empty()) << c.secret;
  }
  EXPECT_FALSE(Secrets().NumberMatches("12"));
}

// Echoed as its negative, a numeric key shows its digits all the same.
TEST(SecretsTest, NumbersOfEitherSignShowASecret) {
  Secrets secrets;
  secrets.Add("12345678");
  for (const char* token : {"12345678", "-12345678", "-1.2345678e7", "-12345678.0", "1.2345678E+7"}) {
    EXPECT_TRUE(secrets.NumberShowsSecret(token)) << token;
  }
  for (const char* token : {"-12345679", "1234567", "--12345678", "x"})
    EXPECT_FALSE(secrets.NumberShowsSecret(token)) << token;
  Secrets negative;
  negative.Add("-.5");
  EXPECT_TRUE(negative.NumberShowsSecret("0.5"));
  EXPECT_TRUE(negative.NumberShowsSecret("-5e-1"));
  EXPECT_FALSE(Secrets().NumberShowsSecret("12"));
}

TEST(SecretsTest, MaskUrlPasswordNeedsNoSecretsOfItsOwn) {
  EXPECT_EQ(MaskUrlPassword("parse http://u:pw@h", "http://u:pw@h"),
            "parse http://u:[PRIVATE DATA HIDDEN]@h");
  EXPECT_EQ(MaskUrlPassword("nothing", "http://h/"), "nothing");
}

}  // namespace
}  // namespace base
