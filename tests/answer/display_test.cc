/*
 * Tests the table display of answers by running two paths side by side. InPlace reads the body
 * with ReadAnswer and prints it with ShowTable using the kind's layout, while Document hands the
 * whole body to display_oracle::ShowDocument, which decodes, trims and prints it. Show runs both
 * paths and expects the same output and no error, so most tests hold the in-place reader to the
 * oracle's result. Other tests check the oracle's HideFields trimming directly, the messages for
 * list answers whose members are not lists of objects, secret masking and control-byte escaping in
 * cells, and size limits that must fail before any line is printed.
 */
#include "answer/display.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "answer/answer.h"
#include "answer/json_text.h"
#include "common/display_oracle.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using answer::JsonText;
using answer::ReadAnswer;
using answer::ShowTable;
using display_oracle::kConnection;
using display_oracle::kGateway;
using display_oracle::kIke;
using display_oracle::kIpsec;
using nlohmann::json;

// What a display printed, and the error it returned ("" for none).
using Shown = std::pair<std::string, std::string>;

// Each helper returns the printed text and the error message as one pair, so a single comparison
// checks both.
class DisplayTest : public vpn_test::VpnTest {
 protected:
  // The body read in place and shown as the product shows it.
  static Shown InPlace(const std::string& body, answer::Shape shape, const Kind& kind,
                       const base::Secrets& secrets = {}, int fit_width = 0) {
    // Created before reading, so all output of ReadAnswer and ShowTable is captured.
    vpn_test::CaptureStdout capture;
    auto answer = ReadAnswer(body, shape, secrets);
    // A failed read is reported and nothing is shown. A fit_width of 0 is the default that the
    // ordinary display tests use.
    base::Error err = answer ? ShowTable(terminal::StdUI(), *answer, kind.ToLayout(), secrets, fit_width)
                             : answer.GetError();
    return {capture.Text(), err.Message()};
  }

  // The body decoded whole, trimmed and printed.
  static Shown Document(const std::string& body, answer::Shape shape, const Kind& kind) {
    vpn_test::CaptureStdout capture;
    // The oracle is given the raw body, so it also sees bodies that ReadAnswer rejects and must
    // fail the same way.
    base::Error err = display_oracle::ShowDocument(terminal::StdUI(), body, shape, kind);
    return {capture.Text(), err.Message()};
  }

  // The console output of an answer that shows without failing, the same
  // both ways.
  static std::string Show(const json& answer, answer::Shape shape, const Kind& kind) {
    // The json is dumped to text so that both paths read identical bytes.
    const std::string body = answer.dump();
    Shown in_place = InPlace(body, shape, kind);
    // Comparing the pairs checks both the output and the message; the next line then requires the
    // message to be empty.
    EXPECT_EQ(in_place, Document(body, shape, kind)) << body;
    EXPECT_EQ(in_place.second, "") << body;
    return in_place.first;
  }
};

// One trimming case: the kind whose fields are hidden, the answer text, and the json expected
// after HideFields.
struct HideCase {
  const Kind* kind;
  const char* answer;
  const char* want;
};

// The oracle's trimming, which the comparisons below rely on.
TEST_F(DisplayTest, HideFieldsOfOneObject) {
  // As these cases show, an Ike policy loses id, tenant_id and gateway_uuid, and a lifetime object
  // becomes its value, or null when it has none. A connection loses psk, dpd, mtu, admin_state,
  // initiator, gateway_name and ikepolicy_id. A gateway's subnets object keeps only the entry its
  // type names, unless type is null or subnets is not an object.
  const HideCase cases[] = {
      {&kIke,
       R"({"name":"a","id":"1","tenant_id":"t","gateway_uuid":"g","pfs":"group5",
           "lifetime":{"units":"seconds","value":3600}})",
       R"({"name":"a","pfs":"group5","lifetime":3600})"},
      {&kIpsec,
       R"({"name":"a","id":"1","encapsulation_mode":"tunnel","transform_protocol":"esp","lifetime":{"units":"s"}})",
       R"({"name":"a","lifetime":null})"},
      // A lifetime that is no object is shown as it is.
      {&kIke, R"({"name":"a","lifetime":"long"})", R"({"name":"a","lifetime":"long"})"},
      {&kConnection,
       R"({"name":"c","psk":"s3cret","dpd":{"action":"hold"},"mtu":"1500","admin_state":"UP","initiator":"x",
           "gateway_name":"g","ikepolicy_id":"1","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1","status":"ACTIVE"})",
       R"({"name":"c","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1","status":"ACTIVE"})"},
      // A single gateway keeps the subnets object, reduced to its type's entry.
      {&kGateway,
       R"({"name":"g","id":"1","space":"s","type":"allContainerGroups",
           "subnets":{"allSingleContainers":["10.0.0.0/24"],"allContainerGroups":["10.1.0.0/24"]}})",
       R"({"name":"g","type":"allContainerGroups","subnets":{"allContainerGroups":["10.1.0.0/24"]}})"},
      {&kGateway,
       R"({"name":"g","type":"allSingleContainers","subnets":{"allSingleContainers":1,"allContainerGroups":2}})",
       R"({"name":"g","type":"allSingleContainers","subnets":{"allSingleContainers":1}})"},
      {&kGateway, R"({"name":"g","type":null,"subnets":{"allSingleContainers":1,"allContainerGroups":2}})",
       R"({"name":"g","type":null,"subnets":{"allSingleContainers":1,"allContainerGroups":2}})"},
      {&kGateway, R"({"name":"g","type":"allSingleContainers","subnets":"10.0.0.0/24"})",
       R"({"name":"g","type":"allSingleContainers","subnets":"10.0.0.0/24"})"},
  };
  for (const auto& c : cases) {
    json answer = json::parse(c.answer);
    // HideFields edits the json in place, and its returned error must be empty for all of these
    // cases.
    EXPECT_FALSE(display_oracle::HideFields(answer, answer::Shape::Object, *c.kind)) << c.answer;
    EXPECT_EQ(answer, json::parse(c.want)) << c.answer;
  }
}

// In a list, a gateway's subnets becomes the bare entry its type names, rather than a one-member
// object as for a single gateway, and null when that entry is absent. A type that matches no
// entry, a missing type, or subnets that are not an object leave subnets as they are. The empty
// list more is kept.
TEST_F(DisplayTest, HideFieldsOfListAnswers) {
  const HideCase cases[] = {
      {&kGateway,
       R"({"gateways":[
           {"name":"a","id":"1","type":"allContainerGroups","subnets":{"allSingleContainers":"s","allContainerGroups":"g"}},
           {"name":"b","type":"allSingleContainers","subnets":{"allSingleContainers":"s","allContainerGroups":"g"}},
           {"name":"c","type":"allSingleContainers","subnets":{"allContainerGroups":"g"}},
           {"name":"d","type":"other","subnets":{"allSingleContainers":"s"}},
           {"name":"e","subnets":{"allSingleContainers":"s"}},
           {"name":"f","type":"allSingleContainers","subnets":["s"]}]})",
       R"({"gateways":[{"name":"a","type":"allContainerGroups","subnets":"g"},
                       {"name":"b","type":"allSingleContainers","subnets":"s"},
                       {"name":"c","type":"allSingleContainers","subnets":null},
                       {"name":"d","type":"other","subnets":{"allSingleContainers":"s"}},
                       {"name":"e","subnets":{"allSingleContainers":"s"}},
                       {"name":"f","type":"allSingleContainers","subnets":["s"]}]})"},
      {&kIke, R"({"ikepolicies":[{"name":"a","id":"1","lifetime":{"value":5}}],"more":[]})",
       R"({"ikepolicies":[{"name":"a","lifetime":5}],"more":[]})"},
  };
  for (const auto& c : cases) {
    json answer = json::parse(c.answer);
    EXPECT_FALSE(display_oracle::HideFields(answer, answer::Shape::List, *c.kind)) << c.answer;
    EXPECT_EQ(answer, json::parse(c.want)) << c.answer;
  }
}

// In {"b":[null],"a":[{}],"c":[...]} the list a is valid and b comes before c in key order, so b
// is named. In {"a":[1],"b":2} the non-list b is named even though a also holds a non-object.
TEST_F(DisplayTest, ListAnswerWithAnEntryThatIsNoListFails) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"gateways":[],"gwx":{"name":"a"}})", "gwx is of a type I don't know how to handle."},
      // Elements that are not objects make no rows: the list is named, the
      // first in key order, after every member that is no list.
      {R"({"gateways":[{"name":"a"},"text",3]})", "gateways is of a type I don't know how to handle."},
      {R"({"b":[null],"a":[{}],"c":[[{"id":"x"}]]})", "b is of a type I don't know how to handle."},
      {R"({"a":[1],"b":2})", "b is of a type I don't know how to handle."},
      // A key of the service cannot drive the terminal.
      {R"({"gateways":[],"\u001b[2J\nx":1})", "\\x1b[2J\\nx is of a type I don't know how to handle."},
  };
  for (const auto& [body, message] : cases) {
    // The in-place path prints nothing at all and gives the same message as the oracle's list
    // printer and trimming.
    EXPECT_EQ(InPlace(body, answer::Shape::List, kGateway), Shown("", message)) << body;
    json answer = json::parse(body);
    EXPECT_EQ(display_oracle::PrintTableList(terminal::StdUI(), answer, kGateway).Message(), message);
    EXPECT_EQ(display_oracle::HideFields(answer, answer::Shape::List, kGateway).Message(), message);
  }
  // The key is masked before it is escaped.
  base::Secrets secrets;
  secrets.Add("Key-42");
  // The error comes from ReadAnswer itself, before anything is displayed, and the tab in the key
  // shows as the two characters \t.
  EXPECT_EQ(
      ReadAnswer(R"({"gateways":[],"a\tKey-42":{}})", answer::Shape::List, secrets).GetError().Message(),
      "a\\t[PRIVATE DATA HIDDEN] is of a type I don't know how to handle.");
}

// An answer with fewer than two members left after hiding prints nothing and reports no error:
// name alone is left in the first two cases, and nothing in the empty object.
TEST_F(DisplayTest, SingleAnswerNeedsTwoEntriesAfterHiding) {
  EXPECT_EQ(Show(json::parse(R"({"name":"a","id":"1","tenant_id":"t"})"), answer::Shape::Object, kIke), "");
  EXPECT_EQ(Show(json::parse(R"({"name":"c","psk":"p","dpd":{},"mtu":"1500","id":"9"})"),
                 answer::Shape::Object, kConnection),
            "");
  EXPECT_EQ(Show(json::object(), answer::Shape::Object, kIke), "");
}

// A single object prints as a one-row table with the kind's layout columns and headings made from
// the field names. Layout fields the object lacks get blank cells, unlisted and id are not shown,
// and the lifetime object shows its value 3600.
TEST_F(DisplayTest, SingleIkeShowsTheLifetimeValue) {
  std::string out = Show(json::parse(R"({"name":"ike1","id":"1","pfs":"group5","ike_version":"v1",
                           "lifetime":{"units":"seconds","value":3600},"unlisted":"x"})"),
                         answer::Shape::Object, kIke);
  EXPECT_EQ(out,
            "\n"
            "\x1B[1mName  Description  Encryption algorithm  Pfs     Ike version  Negotiation mode  "
            "Auth algorithm  Lifetime(s) \x1B[0m\n"
            "ike1                                     group5  v1                                             "
            "3600      \n"
            "\n");
}

// The connection's psk must be absent in both shapes, while its neighbouring fields still print.
TEST_F(DisplayTest, PreSharedKeyIsNeverPrinted) {
  const char* connection =
      R"({"name":"c1","psk":"Very-Secret-42","status":"ACTIVE","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1"})";
  std::string single = Show(json::parse(connection), answer::Shape::Object, kConnection);
  std::string list = Show(json::parse(std::string(R"({"ipsec_site_connections":[)") + connection + "]}"),
                          answer::Shape::List, kConnection);
  for (const auto& out : {single, list}) {
    EXPECT_EQ(out.find("Very-Secret-42"), std::string::npos) << out;
    EXPECT_NE(out.find("ike1"), std::string::npos) << out;
    EXPECT_NE(out.find("ips1"), std::string::npos) << out;
  }
}

// In table cells an object prints as "key: value" rather than as compact JSON, and the secret is
// masked both in a plain cell and inside that object.
TEST_F(DisplayTest, SecretsOfTheRunAreMaskedInCells) {
  base::Secrets secrets;
  secrets.Add("tok-123");
  auto [out, err] = InPlace(R"({"ikepolicies":[{"name":"a tok-123","description":{"k":"tok-123"}}]})",
                            answer::Shape::List, kIke, secrets);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.find("tok-123"), std::string::npos) << out;
  EXPECT_NE(out.find("a [PRIVATE DATA HIDDEN]  k: [PRIVATE DATA HIDDEN] "), std::string::npos) << out;
}

// The password ab of the URL becomes a secret. A short secret is masked only where it is a whole
// cell, element, key or value, so tab keeps its ab. Lists print as bracketed, space-separated
// elements, and the object's members print in key order, so ab comes before k, with the number
// shown as 1.000.
TEST_F(DisplayTest, ShortSecretsAreMaskedWhereTheyStandWholeInACell) {
  base::Secrets secrets;
  secrets.AddUrlPassword("http://u:ab@host");
  auto [out, err] = InPlace(
      R"({"ikepolicies":[{"name":"tab","description":["ab","10.0.0.0/8"],"auth_algorithm":{"k":"ab","ab":1}}]})",
      answer::Shape::List, kIke, secrets);
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("tab "), std::string::npos) << out;  // inside other text it stays
  EXPECT_NE(out.find("[[PRIVATE DATA HIDDEN] 10.0.0.0/8]"), std::string::npos) << out;
  EXPECT_NE(out.find("[PRIVATE DATA HIDDEN]: 1.000 k: [PRIVATE DATA HIDDEN] "), std::string::npos) << out;
}

// The JSON text \\n is a backslash followed by the letter n, not a newline, so the cell holds the
// whole secret; it is masked and the backslash prints alone.
TEST_F(DisplayTest, ASecretAfterABackslashInACellIsMasked) {
  base::Secrets secrets;
  secrets.Add("nSecret77");
  auto [out, err] =
      InPlace(R"({"ikepolicies":[{"name":"C:\\nSecret77"}]})", answer::Shape::List, kIke, secrets);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.find("Secret77"), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\[PRIVATE DATA HIDDEN]"), std::string::npos) << out;
}

// Alone, the gateway shows its subnets as a "key: value" cell for the entry named by its type. In
// a list, only the bare value shows. The other entry appears in neither.
TEST_F(DisplayTest, GatewaySubnetsInAListAndAlone) {
  const char* gateway =
      R"({"name":"gw1","type":"allContainerGroups","gateway_ip":"198.51.100.7",
          "subnets":{"allSingleContainers":"10.0.0.0/24","allContainerGroups":"10.1.0.0/24"}})";
  std::string single = Show(json::parse(gateway), answer::Shape::Object, kGateway);
  EXPECT_NE(single.find("allContainerGroups: 10.1.0.0/24 "), std::string::npos) << single;
  EXPECT_EQ(single.find("10.0.0.0/24"), std::string::npos) << single;

  std::string list =
      Show(json::parse(std::string(R"({"gateways":[)") + gateway + "]}"), answer::Shape::List, kGateway);
  EXPECT_NE(list.find("198.51.100.7  10.1.0.0/24 "), std::string::npos) << list;
  EXPECT_EQ(list.find("allContainerGroups: "), std::string::npos) << list;
  EXPECT_EQ(list.find("10.0.0.0/24"), std::string::npos) << list;
}

// An empty list prints the "no resource" line, while an answer with no lists prints nothing. The
// rows of several lists join one table in key order, under the kGateway layout's headings.
TEST_F(DisplayTest, ListTables) {
  EXPECT_EQ(Show(json::parse(R"({"ikepolicies":[]})"), answer::Shape::List, kIke),
            "No resource were found.\n\n");
  EXPECT_EQ(Show(json::object(), answer::Shape::List, kIke), "");
  std::string two = Show(json::parse(R"({"a":[{"name":"one"}],"b":[{"name":"two"},{"name":"three"}]})"),
                         answer::Shape::List, kGateway);
  EXPECT_EQ(two,
            "\n"
            "\x1B[1mName   Type  Gateway ip  Subnets  \x1B[0m\n"
            "one                               \n"
            "two                               \n"
            "three                             \n"
            "\n");
  // A large list read in two halves at once, between two small lists, and
  // more rows than the first piece of remembered positions holds: the rows
  // keep their order.
  json many = json::array();
  // Names n0..n59999 come from the index, and each row's lifetime object carries the index as its
  // value.
  for (int i = 0; i < 60000; ++i)
    many.push_back({{"name", std::string(1, 'n').append(std::to_string(i))}, {"lifetime", {{"value", i}}}});
  const json answer = {{"a", json::array({{{"name", "first"}}})},
                       {"ikepolicies", many},
                       {"z", json::array({{{"name", "last"}}})}};
  const std::string table = Show(answer, answer::Shape::List, kIke);
  // The rows of a come before those of ikepolicies, and the last policy comes before the row of z,
  // so the order holds across the large list.
  EXPECT_LT(table.find("\nfirst "), table.find("\nn0 "));
  EXPECT_LT(table.find("\nn59999 "), table.find("\nlast "));
  EXPECT_NE(table.find("\nlast "), std::string::npos);
}

// The body read in place shows what the whole document, trimmed and printed,
// shows: the same bytes, the same failure.
TEST_F(DisplayTest, SameAsTheWholeDocument) {
  // Each case is run below as both a list answer and a single object, and the in-place path must
  // match the oracle byte for byte, including its error.
  const std::pair<const Kind*, const char*> cases[] = {
      {&kIke, R"({"ikepolicies":[{"name":"a","id":"1","lifetime":{"units":"s","value":3600}},"x",7,null,
                 {"name":"b","lifetime":{"units":"s"}},{"name":"c","lifetime":[1,{"value":2}]},{}]})"},
      // Numbers as the decoder reads them: -0 is an integer, big integers become doubles.
      {&kIke, R"({"ikepolicies":[{"name":-0,"description":-0.0,"pfs":18446744073709551615,
                 "ike_version":18446744073709551616,"negotiation_mode":-9223372036854775809,
                 "auth_algorithm":1e300,"lifetime":{"value":1.5e-7},"encryption_algorithm":123456789}]})"},
      {&kIke, R"({"ikepolicies":[{"name":{"n":-0,"f":-0.0,"b":1e300,"i":-12,"s":"t\u00e9","l":[1.0,-0.0,
                 18446744073709551616,1e-7,"\u0001\"",{"z":1,"a":[{}],"z":2}],"o":{"b":null,"a":true}}}]})"},
      // Duplicate keys: the last wins, at every level; lists in key order.
      {&kIke, R"({"z":[{"name":"z1"}],"ikepolicies":[{"name":"first","name":"last",
                 "lifetime":{"value":1,"value":2}}],"a":[{"name":"a1"}],"z":[{"name":"z2"}]})"},
      {&kIke, R"({"\u0061":[{"name":"escaped key"}],"a":[{"n\u0061me":"x"}],"":[]})"},
      {&kGateway, R"({"gateways":[
          {"name":"a","id":"1","type":"allContainerGroups","subnets":{"allSingleContainers":"s","allContainerGroups":["g",1]}},
          {"name":"b","type":"allSingleContainers","subnets":{"allContainerGroups":"g"}},
          {"name":"c","type":7,"subnets":{"allSingleContainers":"s"}},{"name":"d","type":null,"subnets":{"x":1}},
          {"name":"e","type":"allSingleContainers","subnets":["s"],"type":"allContainerGroups"}]})"},
      {&kGateway, R"({"name":"g","type":"allSingleContainers","space":"s",
                     "subnets":{"allSingleContainers":[1],"allContainerGroups":2,"other":{"k":"v"}}})"},
      {&kConnection,
       R"({"ipsec_site_connections":[{"name":"c","psk":"secret","peer_id":"p","status":"UP"}]})"},
      {&kConnection, R"({"name":"c","psk":"secret","id":"1"})"},
      {&kIpsec, R"({"name":"a","lifetime":{"deep":[[[]]],"value":{"v":[[{}]]}}})"},
      {&kIke, R"({"ikepolicies":[{"name":"esc \u001b]52;c;eA==\u0007 \u009b2J\ttab"}]})"},
      {&kIke, "\xEF\xBB\xBF {\"ikepolicies\": [ {\"name\" : \"bom\" } ] } \n"},
      // Failures: no list, no object, no JSON.
      {&kIke, R"({"ikepolicies":[],"b":{},"a":1})"},
      {&kIke, R"([{"name":"a"}])"},
      {&kIke, R"({"ikepolicies":[{"name":"a","psk":"s3cr3t"}],})"},
      {&kIke, R"({"ikepolicies":[1e400]})"},
      {&kIke, "{\"ikepolicies\":[\"\xFF\"]}"},
      {&kIke, ""},
      {&kIke, "{}"},
      {&kIke, R"({"ikepolicies":[]})"},
  };
  for (const auto& [kind, body] : cases) {
    for (auto shape : {answer::Shape::List, answer::Shape::Object}) {
      // The shape that does not fit a case exercises the failure path, which must fail with the
      // same message.
      EXPECT_EQ(InPlace(body, shape, *kind), Document(body, shape, *kind)) << body;
    }
  }
}

TEST_F(DisplayTest, ControlBytesInCellsAreEscaped) {
  auto [out, err] =
      InPlace(R"({"ikepolicies":[{"name":"a\u001b]0;title\u0007b","description":"x\r\ny\u009bz\u007f"}]})",
              answer::Shape::List, kIke);
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("a\\x1b]0;title\\x07b  x\\x0d\\ny\\u009bz\\x7f  "), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.find("\x07"), std::string::npos);
}

// Answers that would take more memory than a table may end before any line.
TEST_F(DisplayTest, OversizedTablesFailBeforePrinting) {
  // Every 1e308 in an object cell is printed with all its 309 digits.
  auto big_object = [](size_t members) {
    // Members k0, k1, ... each hold 1e308; the comma is added before every member but the first.
    std::string object = "{";
    for (size_t i = 0; i < members; ++i) object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1e308";
    return object + "}";
  };
  const std::string big = big_object(270000);    // about 85 MB of text from 4 MB
  const std::string third = big_object(110000);  // about 35 MB
  // A third of about 35 MB plus a 50 MiB text passes the 80 MiB row limit. Three rows of about 35
  // MB each stay under that limit, but each line is padded across three columns of about 35 MB,
  // which passes 96 MiB. The last body nests one level more than kMaxDepth.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"ikepolicies":[{"name":)" + big + "}]}", "a row of the table would take more than 80 MiB."},
      // A reading of the rows ended part-way, then read again.
      {R"({"ikepolicies":[{"name":"a"},{"name":)" + big + "}]}",
       "a row of the table would take more than 80 MiB."},
      // A text cell past what the row has left after a large first cell.
      {R"({"ikepolicies":[{"name":)" + third + R"(,"description":")" + std::string(50 << 20, 'x') + "\"}]}",
       "a row of the table would take more than 80 MiB."},
      {R"({"ikepolicies":[{"name":)" + third + R"(},{"description":)" + third + R"(},{"pfs":)" + third +
           "}]}",
       "a line of the table would take more than 96 MiB."},
      {std::string(JsonText::kMaxDepth + 1, '[') + "0" + std::string(JsonText::kMaxDepth + 1, ']'),
       "it nests deeper than 4194304 levels."},
  };
  for (const auto& [body, why] : cases) {
    // Fitted, the rows are read once more before the first line.
    for (int fit_width : {0, 80}) {
      // Whether or not the table is fitted to a width, each case prints nothing and returns the
      // limit's reason after the common prefix.
      EXPECT_EQ(InPlace(body, answer::Shape::List, kIke, {}, fit_width),
                Shown("", "The answer is too large to show: " + why));
    }
  }
}

}  // namespace
}  // namespace vpn
