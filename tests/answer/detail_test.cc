/*
 * Tests the detail view, which prints an answer as Field/Value blocks: DetailValue turns one JSON
 * value into the text of a cell, and ShowDetail prints one object, or each object of a list
 * answer, as a block of its own. The fixture's Shown helper reads a body with ReadAnswer and shows
 * it with ShowDetail while stdout is captured, then returns both the printed text and the error
 * message, so every check covers output and failure together. The tests cover how values are
 * formatted, which members are left out, secret masking, chosen rows, and a size bound that is
 * checked over all blocks before anything is printed.
 */
#include "answer/detail.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "answer/answer.h"
#include "answer/json_text.h"
#include "answer/table.h"
#include "terminal/width.h"
#include "vpn/vpn_fixture.h"

namespace answer {
namespace {

// Fixture whose helper turns a body into exactly what the user would see, including the error
// text.
class DetailTest : public vpn_test::VpnTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the width tables are set up after it and before any test
    // measures text for padding.
    VpnTest::SetUp();
    terminal::InitWidth("", "", "");
  }

  // What the detail view prints of `body`, and its error ("" for none).
  static std::pair<std::string, std::string> Shown(const std::string& body, Shape shape,
                                                   std::vector<Column> chosen = {},
                                                   const base::Secrets& secrets = {}) {
    // Created before reading, so every byte printed by ReadAnswer or ShowDetail ends up in the
    // returned text.
    vpn_test::CaptureStdout capture;
    auto answer = ReadAnswer(body, shape, secrets);
    // A body that ReadAnswer rejects is never shown, and its read error becomes the message; an
    // empty message means success.
    base::Error err = answer ? ShowDetail(terminal::StdUI(), *answer, chosen, secrets) : answer.GetError();
    return {capture.Text(), err.Message()};
  }
};

// A value is read as a quantity only when it has exactly the members units and value, units is a
// string and value is a scalar; it then prints as "value units" whichever member comes first. The
// fifth case repeats value, and the last one (2) wins. Numbers print in short form, so 1000000
// becomes "1e+06".
TEST(DetailValueTest, QuantitiesReadAsTextNestedValuesAsCompactJson) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"units":"seconds","value":3600})", "3600 seconds"},
      {R"({"value":3600,"units":"seconds"})", "3600 seconds"},
      {R"({"value":"1.5","units":"hours"})", "1.5 hours"},
      {R"({"value":1000000,"units":"s"})", "1e+06 s"},
      {R"({"value":1,"units":"s","value":2})", "2 s"},
      // Any other shape is compact JSON.
      {R"({"value":3600})", R"({"value":3600})"},
      {R"({"units":"s","value":1,"x":2})", R"({"units":"s","value":1,"x":2})"},
      {R"({"units":1,"value":2})", R"({"units":1,"value":2})"},
      {R"({"units":"s","value":{"n":1}})", R"({"units":"s","value":{"n":1}})"},
      {R"({"action":"hold","interval":30,"timeout":120})",
       R"({"action":"hold","interval":30,"timeout":120})"},
      {R"({})", R"({})"},
      {R"(["10.0.0.0/24","10.0.1.0/24"])", R"(["10.0.0.0/24","10.0.1.0/24"])"},
      {R"([])", R"([])"},
      // Key members are left out at every depth; a repeated key keeps its last value.
      {R"({"a":{"psk":"k","b":[{"PreSharedKey":"k","c":1}]},"a":{"d":2}})", R"({"a":{"d":2}})"},
      {R"([{"ike_psk":"k"}])", R"([{}])"},
      // Control and invisible characters come out escaped: JSON escapes inside JSON.
      {R"({"t":"a\u001b[2J\u202e"})", R"({"t":"a\u001b[2J\u202e"})"},
      // Anything else as a table cell shows it.
      {R"("text")", "text"},
      {R"(1.5)", "1.5"},
      {R"(1000000)", "1e+06"},
      {R"(true)", "true"},
      {R"(null)", ""},
  };
  // Each case is parsed on its own, and an invalid document stops the test before DetailValue
  // runs.
  for (const auto& [json, want] : cases) {
    const JsonText doc(json);
    ASSERT_TRUE(doc.Valid()) << json;
    // With the ordinary row limit and no secrets, only formatting and the removal of key members
    // are tested here.
    EXPECT_EQ(DetailValue(doc, doc.Root(), kMaxRowBytes, nullptr), want) << json;
  }
}

TEST(DetailValueTest, SecretsAreMaskedInEveryPartAndTheLimitHolds) {
  base::Secrets secrets;
  secrets.Add("tok-123");
  // In a quantity, value comes before units, so the masked value "x tok-123" leads and the masked
  // units follow it; masking also reaches object keys.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"units":"tok-123","value":"x tok-123"})", "x [PRIVATE DATA HIDDEN] [PRIVATE DATA HIDDEN]"},
      {R"({"tok-123":["tok-123"]})", R"({"[PRIVATE DATA HIDDEN]":["[PRIVATE DATA HIDDEN]"]})"},
      {R"("a tok-123")", "a [PRIVATE DATA HIDDEN]"},
  };
  for (const auto& [json, want] : cases) {
    const JsonText doc(json);
    EXPECT_EQ(DetailValue(doc, doc.Root(), kMaxRowBytes, &secrets), want) << json;
  }
  // The compact text {"a":["0123456789"]} is 20 bytes, so a limit of 10 throws TooLarge, while a
  // limit of 20 allows output of exactly that size.
  const JsonText doc(R"({"a":["0123456789"]})");
  EXPECT_THROW(DetailValue(doc, doc.Root(), 10, nullptr), TooLarge);
  EXPECT_EQ(DetailValue(doc, doc.Root(), 20, nullptr), R"({"a":["0123456789"]})");
}

// psk and the nested pre_shared_key are dropped. The repeated name keeps its last value hq2 and
// sits where that last copy stands. A null peer gets an empty cell, and the escape and
// right-to-left mark in description come out escaped. The Field column is customer_subnets (16)
// plus 2 = 18 wide. The Value column is the 31-character dpd text plus 2 = 33 wide.
TEST_F(DetailTest, OneObjectEveryMemberButKeysInTheServicesOrder) {
  const std::string body =
      R"({"id":"9f","name":"hq","psk":"k","admin_state":"UP","mtu":1500,
          "dpd":{"action":"hold","interval":30,"pre_shared_key":"x"},"lifetime":{"units":"seconds","value":3600},
          "description":"a\u001b[2Jb\u202ec","customer_subnets":["10.0.0.0/24"],"name":"hq2","peer":null})";
  EXPECT_EQ(Shown(body, Shape::Object),
            std::make_pair(std::string("\n"
                                       "\x1B[1mField             Value                            \x1B[0m\n"
                                       "id                9f                               \n"
                                       "admin_state       UP                               \n"
                                       "mtu               1500                             \n"
                                       "dpd               {\"action\":\"hold\",\"interval\":30}  \n"
                                       "lifetime          3600 seconds                     \n"
                                       "description       a\\x1b[2Jb\\u202ec                 \n"
                                       "customer_subnets  [\"10.0.0.0/24\"]                  \n"
                                       "name              hq2                              \n"
                                       "peer                                               \n"
                                       "\n"),
                           std::string()));
}

// The empty object and the object holding only psk have nothing left to show, so they make no
// block. Each block begins with a blank line, and one blank line closes the whole list. Blocks
// from the later list member more follow those of ikepolicies.
TEST_F(DetailTest, AListIsOneBlockPerObjectWithABlankLineBetween) {
  const std::string body =
      R"({"ikepolicies":[{"name":"a","id":"1"},{},{"psk":"k"},{"name":"bb"}],"more":[{"name":"c"}]})";
  EXPECT_EQ(Shown(body, Shape::List).first,
            "\n\x1B[1mField  Value  \x1B[0m\nname   a      \nid     1      \n"
            "\n\x1B[1mField  Value  \x1B[0m\nname   bb     \n"
            "\n\x1B[1mField  Value  \x1B[0m\nname   c      \n"
            "\n");
  // An element that is no object is never dropped unseen: no block shows.
  EXPECT_EQ(
      Shown(R"({"ikepolicies":[{"name":"a","id":"1"},7],"more":[{"name":"c"}]})", Shape::List),
      std::make_pair(std::string(), std::string("ikepolicies is of a type I don't know how to handle.")));
}

// An object with nothing left after key members are dropped, and a list answer with no lists at
// all, both print nothing and report no error.
TEST_F(DetailTest, NothingToShow) {
  const std::pair<const char*, Shape> cases[] = {
      {R"({})", Shape::Object},
      {R"({"psk":"k","ike_psk":"k"})", Shape::Object},
      {R"({})", Shape::List},
  };
  for (const auto& [body, shape] : cases)
    EXPECT_EQ(Shown(body, shape), std::make_pair(std::string(), std::string()));
  // A list that is empty, or whose objects all end up empty, prints the "no resource" line instead
  // of a block.
  for (const char* body : {R"({"gateways":[]})", R"({"gateways":[{},{"psk":"k"}]})"}) {
    EXPECT_EQ(Shown(body, Shape::List).first, "No resource were found.\n\n") << body;
  }
}

// Only the chosen rows are printed, in the order chosen, so name is left out and status comes
// before mtu. A member the object lacks still gets a row, with an empty value.
TEST_F(DetailTest, ChosenRowsInTheirOrderAMissingOneEmpty) {
  const std::vector<Column> chosen = {{"status"}, {"mtu"}, {"lifetime", CellRule::ValueMember}, {"missing"}};
  EXPECT_EQ(Shown(R"({"name":"c","mtu":1400,"status":"DOWN","lifetime":{"units":"s","value":9}})",
                  Shape::Object, chosen)
                .first,
            "\n\x1B[1mField     Value  \x1B[0m\n"
            "status    DOWN   \n"
            "mtu       1400   \n"
            "lifetime  9 s    \n"
            "missing          \n"
            "\n");
}

// The secret is masked in the name cell, in a plain value, inside a nested value and in a member
// key. The masked key is 21 characters wide, so the Field column grows to 23.
TEST_F(DetailTest, SecretsInNamesAndValuesAreMasked) {
  base::Secrets secrets;
  secrets.Add("Very-Secret-42");
  auto [out, err] = Shown(
      R"({"x":[{"name":"Very-Secret-42","description":"key Very-Secret-42","Very-Secret-42":{"a":"Very-Secret-42"}}]})",
      Shape::List, {}, secrets);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.find("Very-Secret-42"), std::string::npos) << out;
  EXPECT_NE(out.find("name                   [PRIVATE DATA HIDDEN] "), std::string::npos) << out;
  EXPECT_NE(out.find("key [PRIVATE DATA HIDDEN] "), std::string::npos) << out;
  EXPECT_NE(out.find("[PRIVATE DATA HIDDEN]  {\"a\":\"[PRIVATE DATA HIDDEN]\"}"), std::string::npos) << out;
}

// Every row of a block is padded to its widest value: one wide value over
// many short members prints far more than the object holds.
std::string WideObject(char name) {
  // Builds one member holding 2000 copies of name, then 2500 members k0..k2499 whose value is 1,
  // so the block has 2501 rows, each padded to 2000 columns.
  std::string object = "{\"";
  object += name;
  object += "\":\"" + std::string(2000, name) + "\"";
  for (int i = 0; i < 2500; ++i) object += ",\"k" + std::to_string(i) + "\":1";
  return object + "}";
}

// The one-block list passes, but the two-block list fails with empty output: the total of all
// blocks is checked before the first block is printed, not block by block.
TEST_F(DetailTest, TheAnswersBoundHoldsForAllBlocksTogetherBeforeAnyIsPrinted) {
  // About 5 MB a block: one is within the bound of a list of two, two are not.
  const std::string one = WideObject('a');
  EXPECT_EQ(Shown(R"({"x":[)" + one + "]}", Shape::List).second, "");
  auto [out, err] = Shown(R"({"x":[)" + one + "," + WideObject('b') + "]}", Shape::List);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "The answer is too large to show: the table would take more than 16 times its size.");
}

}  // namespace
}  // namespace answer
