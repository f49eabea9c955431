/*
 * Checks how WriteJsonForm turns an answer read by ReadAnswer into the JSON document a user gets:
 * list answers merged into one array, members such as pre-shared keys dropped, secrets masked,
 * large or deeply nested answers handed out in bounded pieces, and refused bodies giving no
 * document. The fixture's Write reads the body with the same secrets the writer masks with. It
 * returns either the reader's error message or the joined pieces the writer passes to its
 * callback. Every written document ends in a newline.
 */
#include "answer/json_form.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answer/answer.h"
#include "answer/json_write.h"
#include "base/secrets.h"
#include "common/display_oracle.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using answer::ReadAnswer;

using display_oracle::kConnection;
using display_oracle::kGateway;
using display_oracle::kIke;

class JsonAnswerTest : public vpn_test::VpnTest {
 protected:
  struct Outcome {
    std::string out;    // the document
    std::string error;  // why the answer was refused
  };

  // The false before the callback selects compact output, since the indented test passes true
  // there; when ReadAnswer fails the writer is never called, so out stays empty.
  static Outcome Write(const std::string& body, answer::Shape shape, const Kind& kind,
                       bool only_when_shown = false, const base::Secrets& secrets = {}) {
    Outcome outcome;
    auto answer = ReadAnswer(body, shape, secrets);
    if (!answer) {
      outcome.error = answer.GetError().Message();
      return outcome;
    }
    answer::WriteJsonForm(*answer, kind.ToLayout(), only_when_shown, secrets, false,
                          [&](std::string_view piece) { outcome.out += piece; });
    return outcome;
  }
};

TEST_F(JsonAnswerTest, ListsBecomeOneArrayOfTheirObjects) {
  base::Secrets secrets;
  secrets.Add("Key-42");
  // The arrays under both keys are joined with the one under "another" first, so keys are taken in
  // sorted order; members named PSK, pre_shared_key or psk are dropped even inside dpd, the
  // non-object 7 is kept, and the secret is masked inside a longer description.
  auto got = Write(
      R"({"connections":[{"name":"b","id":"2","PSK":"Key-42","dpd":{"psk":"x"}},7,{"name":"c","description":"Key-42!"}],)"
      R"("another":[{"name":"a","pre_shared_key":"k"}]})",
      answer::Shape::List, kConnection, false, secrets);
  EXPECT_EQ(got.error, "");
  // Every element, an object or not.
  EXPECT_EQ(got.out,
            "[{\"name\":\"a\"},{\"name\":\"b\",\"id\":\"2\",\"dpd\":{}},7,"
            "{\"name\":\"c\",\"description\":\"[PRIVATE DATA HIDDEN]!\"}]\n");
  // With no list key at all the List shape still writes an empty array.
  EXPECT_EQ(Write(R"({})", answer::Shape::List, kIke).out, "[]\n");
}

// Secrets are masked in strings, keys and numbers, where a short secret stands whole.
TEST_F(JsonAnswerTest, SecretsAreMaskedWhetherTheBodyHoldsThemOrNot) {
  base::Secrets secrets;
  secrets.Add("tok-123");
  secrets.AddUrlPassword("http://u:77@host");
  // The URL's password 77 is short, so it is masked only where a value equals it whole: the number
  // 77 becomes a quoted mask while /77, 177 and x77 stay; tok-123 is masked inside strings and
  // keys, also when escapes decode to it, and the escaped slash is written back plain.
  const struct {
    std::string body, want;
  } cases[] = {
      {R"({"ikepolicies":[{"name":"x","lifetime":{"value":77}}]})",
       R"([{"name":"x","lifetime":{"value":"[PRIVATE DATA HIDDEN]"}}])"},
      {R"({"ikepolicies":[{"name":"77","tok-123":"a tok-123"}]})",
       R"([{"name":"[PRIVATE DATA HIDDEN]","[PRIVATE DATA HIDDEN]":"a [PRIVATE DATA HIDDEN]"}])"},
      {R"({"ikepolicies":[{"name":"tok\u002d123","description":"\/77"}]})",
       R"([{"name":"[PRIVATE DATA HIDDEN]","description":"/77"}])"},
      {R"({"ikepolicies":[{"name":"177","description":"x77"}]})", R"([{"name":"177","description":"x77"}])"},
  };
  for (const auto& [body, want] : cases) {
    auto got = Write(body, answer::Shape::List, kIke, false, secrets);
    EXPECT_EQ(got.error, "") << body;
    EXPECT_EQ(got.out, want + "\n") << body;
  }
}

// A key that reads as a number comes back from the service as a number, in any spelling.
TEST_F(JsonAnswerTest, NumbersWithASecretsValueAreMasked) {
  base::Secrets secrets;
  secrets.Add("12");
  // Every number whose value is 12 is masked, whatever its spelling (12.0, 1.2e1, 120e-1), and so
  // is the string "12", while 13 and 121 are written as they are.
  auto got = Write(R"({"name":"x","mtu":12.0,"a":[1.2e1,120e-1,13],"b":{"c":12},"d":"12","e":121})",
                   answer::Shape::Object, kIke, false, secrets);
  const std::string m = "\"[PRIVATE DATA HIDDEN]\"";
  EXPECT_EQ(got.out, R"({"name":"x","mtu":)" + m + R"(,"a":[)" + m + "," + m + R"(,13],"b":{"c":)" + m +
                         R"(},"d":)" + m + R"(,"e":121})" + "\n");
}

TEST_F(JsonAnswerTest, ALargeListIsWrittenInPieces) {
  std::string body = R"({"ikepolicies":[)";
  for (int i = 0; i < 30000; ++i)
    body += R"({"name":"ike-)" + std::to_string(i) + R"(","description":"a policy"},)";
  body.back() = ']';
  body += '}';
  auto answer = ReadAnswer(body, answer::Shape::List, {});
  ASSERT_TRUE(answer);
  std::vector<std::string> pieces;
  answer::WriteJsonForm(*answer, kIke.ToLayout(), false, {}, false,
                        [&](std::string_view piece) { pieces.emplace_back(piece); });
  // Thirty thousand objects push the output past one piece; each piece stays under kPiece plus a
  // hundred bytes, and the pieces joined parse back to every element in order.
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const auto& piece : pieces) {
    EXPECT_LT(piece.size(), answer::JsonWriter::kPiece + 100);
    whole += piece;
  }
  const auto document = nlohmann::json::parse(whole);
  ASSERT_EQ(document.size(), 30000u);
  EXPECT_EQ(document.back()["name"], "ike-29999");
  EXPECT_EQ(whole.back(), '\n');
}

// On a terminal the document is indented: an object answer nested deep is
// still passed on in pieces of about a megabyte, never built whole.
TEST_F(JsonAnswerTest, ADeepObjectWrittenIndentedGoesOutInPieces) {
  constexpr int kDepth = 62;
  std::string body;
  // Sixty-one outer objects each nest the next under level; the innermost opens on the next line
  // and is filled with small members until the body passes 8 MiB, and kDepth braces close all 62.
  for (int i = 1; i < kDepth; ++i) body += R"({"name":"n","level":)";
  body += "{";
  for (int i = 0; body.size() < (size_t{8} << 20); ++i) body += R"("k)" + std::to_string(i) + R"(":"v",)";
  body += R"("last":1)" + std::string(kDepth, '}');
  auto answer = ReadAnswer(body, answer::Shape::Object, {});
  ASSERT_TRUE(answer) << answer.GetError().Message();
  std::vector<size_t> sizes;
  std::string whole;
  answer::WriteJsonForm(*answer, kIke.ToLayout(), false, {}, true, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    whole += piece;
  });
  // Each line is indented by its depth: many times the answer itself.
  EXPECT_GT(whole.size(), size_t{64} << 20);
  EXPECT_GT(sizes.size(), 64u);
  for (size_t size : sizes) EXPECT_LT(size, answer::JsonWriter::kPiece + 1024);
  // The same document, only indented.
  std::erase_if(whole, [](char c) { return c == ' ' || c == '\n'; });
  // Stripping spaces and newlines restores the body exactly because no key or value in it holds
  // either.
  EXPECT_EQ(whole, body);
}

TEST_F(JsonAnswerTest, ObjectsAreWhole) {
  // Hidden columns, lifetime objects and every subnet stay: scripts want them.
  const std::string ike =
      R"({"id":"1","tenant_id":"t","name":"a","lifetime":{"units":"seconds","value":3600}})";
  // An Object answer is written back byte for byte, with no columns removed.
  EXPECT_EQ(Write(ike, answer::Shape::Object, kIke).out, ike + "\n");
  EXPECT_EQ(Write(R"({})", answer::Shape::Object, kIke).out, "{}\n");
}

TEST_F(JsonAnswerTest, DeletionWritesWhatTheTableWouldShow) {
  // With only_when_shown set, a body holding only name, id and tenant_id writes nothing, while one
  // that adds pfs is written whole.
  EXPECT_EQ(Write(R"({"name":"a","id":"1","tenant_id":"t"})", answer::Shape::Object, kIke, true).out, "");
  EXPECT_EQ(Write(R"({"name":"a","pfs":"g"})", answer::Shape::Object, kIke, true).out,
            "{\"name\":\"a\",\"pfs\":\"g\"}\n");
}

TEST_F(JsonAnswerTest, FailuresWriteNothing) {
  struct Case {
    const char* body;
    answer::Shape shape;
    const char* message;
  };
  // Each case fails before writing: an empty or non-JSON body is refused by the parser with its
  // position, an array is refused where an object is wanted, and in a List answer a key holding an
  // object refuses the whole answer, so the gateways array before it is not written either.
  const Case cases[] = {
      {"", answer::Shape::Object,
       "Error on umarshalling response body: parse error at line 1, column 1: syntax error while parsing "
       "value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"<html>", answer::Shape::List,
       "Error on umarshalling response body: parse error at line 1, column 1: syntax error while parsing "
       "value - "
       "invalid literal"},
      {"[1]", answer::Shape::Object, "JSON was not understood!"},
      {R"({"gateways":[{"name":"a"}],"gwx":{"name":"b"}})", answer::Shape::List,
       "gwx is of a type I don't know how to handle."},
  };
  for (const auto& c : cases) {
    auto got = Write(c.body, c.shape, kGateway);
    EXPECT_EQ(got.out, "") << c.body;
    EXPECT_EQ(got.error, c.message) << c.body;
  }
}

}  // namespace
}  // namespace vpn
