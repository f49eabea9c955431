/*
 * Tests that turn a service response body into the JSON document a command writes. ReadAnswer
 * parses the body into an answer of the requested shape. WriteJsonAnswer then streams that answer
 * in pieces to a callback, leaving out some members and masking the registered secrets. The
 * fixture's Write helper runs both steps and keeps either the joined output or the refusal
 * message, so each test compares whole documents. List answers gather the objects of their lists
 * into one array, object answers are written as given, and a body that fails to read writes
 * nothing.
 */
#include "vpn/json_answer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_write.h"
#include "base/secrets.h"
#include "common/display_oracle.h"
#include "vpn/answer.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using display_oracle::kConnection;
using display_oracle::kGateway;
using display_oracle::kIke;

class JsonAnswerTest : public vpn_test::VpnTest {
 protected:
  // Exactly one field is filled: `out` after a successful read, `error` after a refused one.
  struct Outcome {
    std::string out;    // the document
    std::string error;  // why the answer was refused
  };

  // The same secrets are used for both reading and writing; the fifth argument to WriteJsonAnswer,
  // false, turns indentation off.
  static Outcome Write(const std::string& body, AnswerShape shape, const Kind& kind,
                       bool only_when_shown = false, const base::Secrets& secrets = {}) {
    Outcome outcome;
    // On failure the message is kept and `out` stays empty, so a test can check both fields
    // whatever happened.
    auto answer = ReadAnswer(body, shape, secrets);
    if (!answer) {
      outcome.error = answer.GetError().Message();
      return outcome;
    }
    // Pieces arrive in order and are simply joined, so `out` is the whole document.
    WriteJsonAnswer(*answer, kind, only_when_shown, secrets, false,
                    [&](std::string_view piece) { outcome.out += piece; });
    return outcome;
  }
};

TEST_F(JsonAnswerTest, ListsBecomeOneArrayOfTheirObjects) {
  base::Secrets secrets;
  secrets.Add("Key-42");
  // Traced: the 7 is no object and is dropped; PSK, pre_shared_key and the psk inside dpd are left
  // out, so dpd becomes {}; "Key-42!" keeps only its "!". The element of "another" is written
  // first, ahead of the two written earlier in the body.
  auto got = Write(
      R"({"connections":[{"name":"b","id":"2","PSK":"Key-42","dpd":{"psk":"x"}},7,{"name":"c","description":"Key-42!"}],)"
      R"("another":[{"name":"a","pre_shared_key":"k"}]})",
      AnswerShape::List, kConnection, false, secrets);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.out,
            "[{\"name\":\"a\"},{\"name\":\"b\",\"id\":\"2\",\"dpd\":{}},"
            "{\"name\":\"c\",\"description\":\"[PRIVATE DATA HIDDEN]!\"}]\n");
  // A body with no lists still gives a document: an empty array and its newline.
  EXPECT_EQ(Write(R"({})", AnswerShape::List, kIke).out, "[]\n");
}

// Large lists are written in runs, two at a time, and a list that cannot be
// cut in pieces: the document is the one a single writer makes, element
// after element.
TEST_F(JsonAnswerTest, LargeListsWrittenInRunsMatchOneWriter) {
  nlohmann::json numbers = nlohmann::json::array();
  nlohmann::json big = nlohmann::json::array();
  nlohmann::json nested = nlohmann::json::array();
  // Each of the 3000 records in `big` carries a 500-character description, so the list is large;
  // every seventh index adds a string, which must be skipped.
  for (int i = 0; i < 3000; ++i) {
    numbers.push_back(i);
    big.push_back({{"name", std::to_string(i)},
                   {"description", std::string(500, static_cast<char>('a' + i % 26))},
                   {"psk", "hidden"},
                   {"lifetime", {{"value", i}}}});
    if (i % 7 == 0) big.push_back("not a record");
    nested.push_back({{"id", i}, {"deep", {{{"a", {1, 2, {{"b", nullptr}}}}}}}});
  }
  // A list with nothing to cut at is written in pieces all the same.
  const nlohmann::json empties(std::vector<nlohmann::json>(800000, nlohmann::json::object()));
  const std::string body = nlohmann::json{
      {"a", numbers},
      {"b", big},
      {"c", nlohmann::json::array()},
      {"d", nested},
      {"e", empties}}.dump();
  auto answer = ReadAnswer(body, AnswerShape::List, {});
  ASSERT_TRUE(answer);
  // Both layouts must match, so cutting never changes indentation.
  for (bool indent : {false, true}) {
    base::LargeString want;
    base::JsonWriter::Options options;
    options.indent = indent;
    // The expected document leaves out the same members as WriteJsonAnswer, through
    // base::IsKeyMember.
    options.leave_out = base::IsKeyMember;
    base::JsonWriter writer(want, options);
    writer.BeginArray();
    const base::JsonText& doc = answer->Text();
    for (const auto& list : answer->Lists()) {
      // Walks every element of every list and writes only the objects, the same rule the first
      // test shows.
      for (size_t e = doc.First(list.value); e != base::JsonText::kNpos; e = doc.Next(doc.End(e))) {
        if (doc.KindAt(e) == base::JsonText::Kind::Object) writer.Value(doc, e);
      }
    }
    writer.EndArray();
    writer.Finish();
    std::string got;
    size_t pieces = 0;
    WriteJsonAnswer(*answer, kIke, false, {}, indent, [&](std::string_view piece) {
      got += piece;
      ++pieces;
    });
    // More than five pieces shows the output really was cut up and not written in one call.
    EXPECT_GT(pieces, 5u);
    EXPECT_EQ(got, std::string_view(want)) << "indent " << indent;
  }
}

// A body without a backslash and without a secret is looked at once; its
// numbers are still read one by one, where a short secret stands whole.
TEST_F(JsonAnswerTest, SecretsAreMaskedWhetherTheBodyHoldsThemOrNot) {
  base::Secrets secrets;
  secrets.Add("tok-123");
  secrets.AddUrlPassword("http://u:77@host");
  // The URL's password is registered alongside "tok-123"; the expectations below show 77 being
  // masked.
  const struct {
    std::string body, want;
    bool strings_may_hold_secrets;
  } cases[] = {
      {R"({"ikepolicies":[{"name":"x","lifetime":{"value":77}}]})",
       R"([{"name":"x","lifetime":{"value":"[PRIVATE DATA HIDDEN]"}}])", false},
      {R"({"ikepolicies":[{"name":"77","tok-123":"a tok-123"}]})",
       R"([{"name":"[PRIVATE DATA HIDDEN]","[PRIVATE DATA HIDDEN]":"a [PRIVATE DATA HIDDEN]"}])", true},
      {R"({"ikepolicies":[{"name":"tok\u002d123","description":"\/77"}]})",
       R"([{"name":"[PRIVATE DATA HIDDEN]","description":"/77"}])", true},
      {R"({"ikepolicies":[{"name":"177","description":"x77"}]})", R"([{"name":"177","description":"x77"}])",
       false},
  };
  for (const auto& [body, want, strings_may_hold_secrets] : cases) {
    auto got = Write(body, AnswerShape::List, kIke, false, secrets);
    EXPECT_EQ(got.error, "") << body;
    EXPECT_EQ(got.out, want + "\n") << body;
    auto answer = ReadAnswer(body, AnswerShape::List, secrets);
    ASSERT_TRUE(answer) << body;
    // The flag is true where a string equals or holds a secret, or where the body has a backslash
    // escape.
    EXPECT_EQ(answer->StringsMayHoldSecrets(), strings_may_hold_secrets) << body;
  }
}

TEST_F(JsonAnswerTest, ALargeListIsWrittenInPieces) {
  std::string body = R"({"ikepolicies":[)";
  for (int i = 0; i < 30000; ++i)
    body += R"({"name":"ike-)" + std::to_string(i) + R"(","description":"a policy"},)";
  // Turns the comma after the last record into the closing bracket.
  body.back() = ']';
  body += '}';
  auto answer = ReadAnswer(body, AnswerShape::List, {});
  ASSERT_TRUE(answer);
  std::vector<std::string> pieces;
  WriteJsonAnswer(*answer, kIke, false, {}, false,
                  [&](std::string_view piece) { pieces.emplace_back(piece); });
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const auto& piece : pieces) {
    // A piece may pass kJsonPiece, but by less than 100 bytes.
    EXPECT_LT(piece.size(), kJsonPiece + 100);
    whole += piece;
  }
  // The joined pieces must parse as one array holding all 30000 records, with the last one at the
  // end.
  const auto document = nlohmann::json::parse(whole);
  ASSERT_EQ(document.size(), 30000u);
  EXPECT_EQ(document.back()["name"], "ike-29999");
  EXPECT_EQ(whole.back(), '\n');
}

TEST_F(JsonAnswerTest, ObjectsAreWhole) {
  // Hidden columns, lifetime objects and every subnet stay: scripts want them.
  const std::string ike =
      R"({"id":"1","tenant_id":"t","name":"a","lifetime":{"units":"seconds","value":3600}})";
  // Object answers keep id, tenant_id and the nested lifetime object exactly as sent.
  EXPECT_EQ(Write(ike, AnswerShape::Object, kIke).out, ike + "\n");
  EXPECT_EQ(Write(R"({})", AnswerShape::Object, kIke).out, "{}\n");
}

TEST_F(JsonAnswerTest, DeletionWritesWhatTheTableWouldShow) {
  // With only_when_shown set, a body with only name, id and tenant_id writes nothing at all.
  EXPECT_EQ(Write(R"({"name":"a","id":"1","tenant_id":"t"})", AnswerShape::Object, kIke, true).out, "");
  // Adding pfs makes the whole object written, name included.
  EXPECT_EQ(Write(R"({"name":"a","pfs":"g"})", AnswerShape::Object, kIke, true).out,
            "{\"name\":\"a\",\"pfs\":\"g\"}\n");
}

TEST_F(JsonAnswerTest, FailuresWriteNothing) {
  struct Case {
    const char* body;
    AnswerShape shape;
    const char* message;
  };
  // Covered: an empty body, a non-JSON body, an array where an object is wanted, and a list body
  // whose second member is an object.
  const Case cases[] = {
      {"", AnswerShape::Object,
       "Error on umarshalling response body: parse error at line 1, column 1: syntax error while parsing "
       "value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"<html>", AnswerShape::List,
       "Error on umarshalling response body: parse error at line 1, column 1: syntax error while parsing "
       "value - "
       "invalid literal"},
      {"[1]", AnswerShape::Object, "JSON was not understood!"},
      {R"({"gateways":[{"name":"a"}],"gwx":{"name":"b"}})", AnswerShape::List,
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
