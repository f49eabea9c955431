/*
 * Tests the steps that turn a service answer into console tables. HideFields trims an answer's
 * fields by kind and shape, PrintTable prints one object as a table, and PrintTableList prints the
 * entries of every list in the answer as rows. ShowAnswer does parse, hide and print in one call
 * on the raw body. The Show helper chains the steps in the order a request uses them, hiding
 * before printing, while capturing stdout. ShowAnswerTest checks that ShowAnswer and a reference
 * path that parses the whole document give the same bytes and the same failures, where a failure
 * prints FAILED and a reason and then throws base::Abort.
 */
#include "vpn/display.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "base/json_text.h"
#include "base/strings.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using base::JsonText;
using nlohmann::json;

class DisplayTest : public vpn_test::VpnTest {
 protected:
  // The console output of the display steps that follow a request.
  static std::string Show(json answer, AnswerShape shape, const std::string& obj_type) {
    // The capture covers HideFields as well as printing, so any failure text that hiding prints
    // also ends up in the returned string.
    vpn_test::CaptureStdout capture;
    terminal::UI& ui = terminal::StdUI();
    // Hiding runs first, as after a request, and printing then reads the same answer object, which
    // is how the psk and other hidden fields stay out of the tables.
    HideFields(ui, answer, shape, obj_type);
    // The shape picks the printer: a list answer maps keys to lists whose object entries each
    // become a row, while an object answer is printed as one record.
    if (shape == AnswerShape::List) {
      PrintTableList(ui, answer, obj_type);
    } else {
      PrintTable(ui, answer, obj_type);
    }
    return capture.Text();
  }
};

// One case: the kind, the answer as JSON text, and the JSON that HideFields is expected to return
// for it.
struct HideCase {
  const char* obj_type;
  const char* answer;
  const char* want;
};

TEST_F(DisplayTest, HideFieldsOfOneObject) {
  // Each case traces one kind's rule. For ike, id, tenant_id and gateway_uuid go and the lifetime
  // object {units, value} collapses to its value, 3600. An ipsec lifetime with no value becomes
  // null. A connection keeps only its name, policy names and status. A gateway drops id and space,
  // and its subnets object keeps only the entry named by type, but it is left whole when type is
  // null or when subnets is not an object.
  const HideCase cases[] = {
      {"ike",
       R"({"name":"a","id":"1","tenant_id":"t","gateway_uuid":"g","pfs":"group5",
           "lifetime":{"units":"seconds","value":3600}})",
       R"({"name":"a","pfs":"group5","lifetime":3600})"},
      {"ipsec",
       R"({"name":"a","id":"1","encapsulation_mode":"tunnel","transform_protocol":"esp","lifetime":{"units":"s"}})",
       R"({"name":"a","lifetime":null})"},
      // A lifetime that is no object is shown as it is.
      {"ike", R"({"name":"a","lifetime":"long"})", R"({"name":"a","lifetime":"long"})"},
      {"connection",
       R"({"name":"c","psk":"s3cret","dpd":{"action":"hold"},"mtu":"1500","admin_state":"UP","initiator":"x",
           "gateway_name":"g","ikepolicy_id":"1","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1","status":"ACTIVE"})",
       R"({"name":"c","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1","status":"ACTIVE"})"},
      // A single gateway keeps the subnets object, reduced to its type's entry.
      {"gateway",
       R"({"name":"g","id":"1","space":"s","type":"allContainerGroups",
           "subnets":{"allSingleContainers":["10.0.0.0/24"],"allContainerGroups":["10.1.0.0/24"]}})",
       R"({"name":"g","type":"allContainerGroups","subnets":{"allContainerGroups":["10.1.0.0/24"]}})"},
      {"gateway",
       R"({"name":"g","type":"allSingleContainers","subnets":{"allSingleContainers":1,"allContainerGroups":2}})",
       R"({"name":"g","type":"allSingleContainers","subnets":{"allSingleContainers":1}})"},
      {"gateway", R"({"name":"g","type":null,"subnets":{"allSingleContainers":1,"allContainerGroups":2}})",
       R"({"name":"g","type":null,"subnets":{"allSingleContainers":1,"allContainerGroups":2}})"},
      {"gateway", R"({"name":"g","type":"allSingleContainers","subnets":"10.0.0.0/24"})",
       R"({"name":"g","type":"allSingleContainers","subnets":"10.0.0.0/24"})"},
      // Unknown kinds lose nothing but the lifetime's units.
      {"other", R"({"id":"1","psk":"p","lifetime":{"value":"60"}})",
       R"({"id":"1","psk":"p","lifetime":"60"})"},
  };
  for (const auto& c : cases) {
    json answer = json::parse(c.answer);
    // Only the returned JSON is compared; with AnswerShape::Object the whole answer is treated as
    // one record.
    EXPECT_EQ(HideFields(terminal::StdUI(), answer, AnswerShape::Object, c.obj_type), json::parse(c.want))
        << c.answer;
  }
}

// In a list answer a gateway's subnets collapse further, to the bare value of its type's entry: a
// gets "g", b gets "s", and c, which has no entry for its type, gets null. d with an unknown type,
// e with no type and f with an array for subnets keep their subnets unchanged.
TEST_F(DisplayTest, HideFieldsOfListAnswers) {
  const HideCase cases[] = {
      {"gateway",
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
      // Elements that are not objects stay as they are.
      {"ike",
       R"({"ikepolicies":[{"name":"a","id":"1","lifetime":{"value":5}},"text",3,null,[{"id":"x"}]],"more":[]})",
       R"({"ikepolicies":[{"name":"a","lifetime":5},"text",3,null,[{"id":"x"}]],"more":[]})"},
  };
  // Entries that are not objects, a nested array among them, and other keys such as more pass
  // through as they are.
  for (const auto& c : cases) {
    json answer = json::parse(c.answer);
    EXPECT_EQ(HideFields(terminal::StdUI(), answer, AnswerShape::List, c.obj_type), json::parse(c.want))
        << c.answer;
  }
}

// A list answer must map every key to a list; gwx holds an object, so both HideFields and
// PrintTableList abort with the same message, and the loop checks each of the two on its own.
TEST_F(DisplayTest, ListAnswerWithAnEntryThatIsNoListFails) {
  for (bool hide : {true, false}) {
    json answer = json::parse(R"({"gateways":[],"gwx":{"name":"a"}})");
    vpn_test::CaptureStdout capture;
    if (hide) {
      EXPECT_THROW(HideFields(terminal::StdUI(), answer, AnswerShape::List, "gateway"), base::Abort);
    } else {
      EXPECT_THROW(PrintTableList(terminal::StdUI(), answer, "gateway"), base::Abort);
    }
    // A failure prints FAILED, the reason, and a blank line before throwing.
    EXPECT_EQ(capture.Text(), "FAILED\ngwx is of a type I don't know how to handle.\n\n");
  }  // A key of the service cannot drive the terminal.
  // This key holds an escape byte and a newline taken from the service's answer; the message must
  // show them as the text \x1b and \n rather than write them to the terminal raw.
  json answer = json::parse(R"({"gateways":[],"\u001b[2J\nx":1})");
  vpn_test::CaptureStdout capture;
  EXPECT_THROW(HideFields(terminal::StdUI(), answer, AnswerShape::List, "gateway"), base::Abort);
  EXPECT_EQ(capture.Text(), "FAILED\n\\x1b[2J\\nx is of a type I don't know how to handle.\n\n");
}

// An object answer prints nothing at all unless at least two members are left after hiding: the
// ike keeps only its name, the connection loses psk, dpd, mtu and id and keeps only its name, and
// the empty object has no members.
TEST_F(DisplayTest, SingleAnswerNeedsTwoEntriesAfterHiding) {
  EXPECT_EQ(Show(json::parse(R"({"name":"a","id":"1","tenant_id":"t"})"), AnswerShape::Object, "ike"), "");
  EXPECT_EQ(Show(json::parse(R"({"name":"c","psk":"p","dpd":{},"mtu":"1500","id":"9"})"), AnswerShape::Object,
                 "connection"),
            "");
  EXPECT_EQ(Show(json::object(), AnswerShape::Object, "ike"), "");
}

TEST_F(DisplayTest, SingleIkeShowsTheLifetimeValue) {
  std::string out = Show(json::parse(R"({"name":"ike1","id":"1","pfs":"group5","ike_version":"v1",
                           "lifetime":{"units":"seconds","value":3600},"unlisted":"x"})"),
                         AnswerShape::Object, "ike");
  // The header names the ike columns in a fixed order and is wrapped in escape sequences; the
  // cells line up under it. The unlisted key is not shown, the lifetime's value 3600 appears under
  // Lifetime(s), and columns with no value stay blank.
  EXPECT_EQ(out,
            "\n"
            "\x1B[1mName  Description  Encryption algorithm  Pfs     Ike version  Negotiation mode  "
            "Auth algorithm  Lifetime(s) \x1B[0m\n"
            "ike1                                     group5  v1                                             "
            "3600      \n"
            "\n");
}

// The connection's psk must stay out of both the single table and the list table, while the policy
// names next to it still print.
TEST_F(DisplayTest, PreSharedKeyIsNeverPrinted) {
  const char* connection =
      R"({"name":"c1","psk":"Very-Secret-42","status":"ACTIVE","ikepolicy_name":"ike1","ipsecpolicy_name":"ips1"})";
  std::string single = Show(json::parse(connection), AnswerShape::Object, "connection");
  std::string list = Show(json::parse(std::string(R"({"ipsec_site_connections":[)") + connection + "]}"),
                          AnswerShape::List, "connection");
  for (const auto& out : {single, list}) {
    EXPECT_EQ(out.find("Very-Secret-42"), std::string::npos) << out;
    EXPECT_NE(out.find("ike1"), std::string::npos) << out;
    EXPECT_NE(out.find("ips1"), std::string::npos) << out;
  }
}

// A lone gateway shows its reduced subnets object as key: value text, while a list row shows only
// the bare value for the gateway's type; the entry for the other type shows in neither.
TEST_F(DisplayTest, GatewaySubnetsInAListAndAlone) {
  const char* gateway =
      R"({"name":"gw1","type":"allContainerGroups","gateway_ip":"198.51.100.7",
          "subnets":{"allSingleContainers":"10.0.0.0/24","allContainerGroups":"10.1.0.0/24"}})";
  std::string single = Show(json::parse(gateway), AnswerShape::Object, "gateway");
  EXPECT_NE(single.find("allContainerGroups: 10.1.0.0/24 "), std::string::npos) << single;
  EXPECT_EQ(single.find("10.0.0.0/24"), std::string::npos) << single;

  std::string list =
      Show(json::parse(std::string(R"({"gateways":[)") + gateway + "]}"), AnswerShape::List, "gateway");
  // In the row, the subnets cell follows the gateway ip cell, with two spaces of padding between
  // them.
  EXPECT_NE(list.find("198.51.100.7  10.1.0.0/24 "), std::string::npos) << list;
  EXPECT_EQ(list.find("allContainerGroups: "), std::string::npos) << list;
  EXPECT_EQ(list.find("10.0.0.0/24"), std::string::npos) << list;
}

TEST_F(DisplayTest, ListTables) {
  // An empty list prints the not-found line followed by a blank line.
  EXPECT_EQ(Show(json::parse(R"({"ikepolicies":[]})"), AnswerShape::List, "ike"),
            "No resource were found.\n\n");
  // An answer with no lists at all prints nothing.
  EXPECT_EQ(Show(json::object(), AnswerShape::List, "ike"), "");
  // Only objects become rows.
  EXPECT_EQ(Show(json::parse(R"({"ikepolicies":["x",1,null]})"), AnswerShape::List, "ike"),
            "No resource were found.\n\n");

  // Lists under every key are joined into one table, a before b, with the columns taken from the
  // kind passed in, gateway, and not from the key names; the string entry under a is skipped.
  std::string two =
      Show(json::parse(R"({"a":[{"name":"one"},"skipped"],"b":[{"name":"two"},{"name":"three"}]})"),
           AnswerShape::List, "gateway");
  EXPECT_EQ(two,
            "\n"
            "\x1B[1mName   Type  Gateway ip  Subnets  \x1B[0m\n"
            "one                               \n"
            "two                               \n"
            "three                             \n"
            "\n");
}

// The word ikes is not a kind the tables know, and its columns are just error, so the error text
// of the answer is what prints.
TEST_F(DisplayTest, UnknownKindHasTheErrorColumn) {
  EXPECT_EQ(ColumnsFor("ikes"), std::vector<std::string>{"error"});
  std::string out = Show(json::parse(R"({"name":"a","error":"boom"})"), AnswerShape::Object, "ikes");
  EXPECT_EQ(out, "\n\x1B[1mError  \x1B[0m\nboom   \n\n");
}

// The body read in place shows what the whole document, trimmed and printed,
// shows: the same bytes, the same failure.
class ShowAnswerTest : public DisplayTest {
 protected:
  // Runs ShowAnswer on the raw body and returns the captured output together with whether it threw
  // base::Abort.
  static std::pair<std::string, bool> InPlace(const std::string& body, AnswerShape shape,
                                              const std::string& obj_type) {
    vpn_test::CaptureStdout capture;
    bool failed = false;
    try {
      ShowAnswer(terminal::StdUI(), body, shape, obj_type);
    } catch (const base::Abort&) {
      failed = true;
    }
    return {capture.Text(), failed};
  }

  // The reference path parses the whole body, fails on a parse error or a non-object, then hides
  // and prints, returning the same pair as InPlace.
  static std::pair<std::string, bool> Document(const std::string& body, AnswerShape shape,
                                               const std::string& obj_type) {
    vpn_test::CaptureStdout capture;
    bool failed = false;
    try {
      json answer;
      try {
        answer = json::parse(body);
      } catch (const json::exception& e) {
        // The parser's message goes through base::JsonErrorText and is cut before "; last read:",
        // keeping the parser's reason but dropping the excerpt of input that follows it.
        std::string_view what = base::JsonErrorText(e.what());
        terminal::Fail(terminal::StdUI(), "Error on umarshalling response body: " +
                                              std::string(what.substr(0, what.find("; last read:"))));
      }
      // A body that parses to an array or a scalar cannot hold a table and fails here with this
      // message.
      if (!answer.is_object()) terminal::Fail(terminal::StdUI(), "JSON was not understood!");
      HideFields(terminal::StdUI(), answer, shape, obj_type);
      if (shape == AnswerShape::List) {
        PrintTableList(terminal::StdUI(), answer, obj_type);
      } else {
        PrintTable(terminal::StdUI(), answer, obj_type);
      }
    } catch (const base::Abort&) {
      failed = true;
    }
    return {capture.Text(), failed};
  }
};

// Every body is run in both shapes, so list rules meet object answers and the other way round. The
// cases cover numbers at the decoder's limits, duplicate keys where the last value wins, escaped
// keys, a leading byte order mark, control bytes in values, and bodies that are not JSON or not an
// object.
TEST_F(ShowAnswerTest, SameAsTheWholeDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"ike", R"({"ikepolicies":[{"name":"a","id":"1","lifetime":{"units":"s","value":3600}},"x",7,null,
                 {"name":"b","lifetime":{"units":"s"}},{"name":"c","lifetime":[1,{"value":2}]},{}]})"},
      // Numbers as the decoder reads them: -0 is an integer, big integers become doubles.
      {"ike", R"({"ikepolicies":[{"name":-0,"description":-0.0,"pfs":18446744073709551615,
                 "ike_version":18446744073709551616,"negotiation_mode":-9223372036854775809,
                 "auth_algorithm":1e300,"lifetime":{"value":1.5e-7},"encryption_algorithm":123456789}]})"},
      {"ike", R"({"ikepolicies":[{"name":{"n":-0,"f":-0.0,"b":1e300,"i":-12,"s":"t\u00e9","l":[1.0,-0.0,
                 18446744073709551616,1e-7,"\u0001\"",{"z":1,"a":[{}],"z":2}],"o":{"b":null,"a":true}}}]})"},
      // Duplicate keys: the last wins, at every level; lists in key order.
      {"ike", R"({"z":[{"name":"z1"}],"ikepolicies":[{"name":"first","name":"last",
                 "lifetime":{"value":1,"value":2}}],"a":[{"name":"a1"}],"z":[{"name":"z2"}]})"},
      {"ike", R"({"\u0061":[{"name":"escaped key"}],"a":[{"n\u0061me":"x"}],"":[]})"},
      {"gateway", R"({"gateways":[
          {"name":"a","id":"1","type":"allContainerGroups","subnets":{"allSingleContainers":"s","allContainerGroups":["g",1]}},
          {"name":"b","type":"allSingleContainers","subnets":{"allContainerGroups":"g"}},
          {"name":"c","type":7,"subnets":{"allSingleContainers":"s"}},{"name":"d","type":null,"subnets":{"x":1}},
          {"name":"e","type":"allSingleContainers","subnets":["s"],"type":"allContainerGroups"}]})"},
      {"gateway", R"({"name":"g","type":"allSingleContainers","space":"s",
                     "subnets":{"allSingleContainers":[1],"allContainerGroups":2,"other":{"k":"v"}}})"},
      {"connection",
       R"({"ipsec_site_connections":[{"name":"c","psk":"secret","peer_id":"p","status":"UP"}]})"},
      {"connection", R"({"name":"c","psk":"secret","id":"1"})"},
      {"vpn", R"({"name":"a","error":{"deep":[[[]]]}})"},
      {"ike", R"({"ikepolicies":[{"name":"esc \u001b]52;c;eA==\u0007 \u009b2J\ttab"}]})"},
      {"ike", "\xEF\xBB\xBF {\"ikepolicies\": [ {\"name\" : \"bom\" } ] } \n"},
      // Failures: no list, no object, no JSON.
      {"ike", R"({"ikepolicies":[],"b":{},"a":1})"},
      {"ike", R"([{"name":"a"}])"},
      {"ike", R"({"ikepolicies":[{"name":"a","psk":"s3cr3t"}],})"},
      {"ike", R"({"ikepolicies":[1e400]})"},
      {"ike", "{\"ikepolicies\":[\"\xFF\"]}"},
      {"ike", ""},
      {"ike", "{}"},
      {"ike", R"({"ikepolicies":[]})"},
  };
  for (const auto& [objType, body] : cases) {
    for (auto shape : {AnswerShape::List, AnswerShape::Object}) {
      EXPECT_EQ(InPlace(body, shape, objType), Document(body, shape, objType)) << body;
    }
  }
}

TEST_F(ShowAnswerTest, ControlBytesInCellsAreEscaped) {
  auto [out, failed] =
      InPlace(R"({"ikepolicies":[{"name":"a\u001b]0;title\u0007b","description":"x\r\ny\u009bz\u007f"}]})",
              AnswerShape::List, "ike");
  EXPECT_FALSE(failed);
  EXPECT_NE(out.find("a\\x1b]0;title\\x07b  x\\x0d\\ny\\u009bz\\x7f  "), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.find("\x07"), std::string::npos);
}

// Answers that would take more memory than a table may end before any line.
TEST_F(ShowAnswerTest, OversizedTablesFailBeforePrinting) {
  // Every 1e308 in an object cell is printed with all its 309 digits.
  auto big_object = [](size_t members) {
    // Builds an object whose members k0, k1 and so on each hold 1e308.
    std::string object = "{";
    for (size_t i = 0; i < members; ++i) object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1e308";
    return object + "}";
  };
  // The large object alone pushes one row past the 80 MiB row limit. The three smaller ones sit in
  // three rows and three columns: each row holds one cell of about 35 MB, under the row limit, yet
  // together they pass the 96 MiB line limit.
  const std::string big = big_object(270000);    // about 85 MB of text from 4 MB
  const std::string third = big_object(110000);  // about 35 MB
  const std::pair<std::string, std::string> cases[] = {
      {R"({"ikepolicies":[{"name":)" + big + "}]}", "a row of the table would take more than 80 MiB."},
      {R"({"ikepolicies":[{"name":)" + third + R"(},{"description":)" + third + R"(},{"pfs":)" + third +
           "}]}",
       "a line of the table would take more than 96 MiB."},
      {std::string(JsonText::kMaxDepth + 1, '[') + "0" + std::string(JsonText::kMaxDepth + 1, ']'),
       "it nests deeper than 4194304 levels."},
  };
  // The third case nests one level past JsonText::kMaxDepth, so it fails on depth before any table
  // is built.
  for (const auto& [body, why] : cases) {
    auto [out, failed] = InPlace(body, AnswerShape::List, "ike");
    EXPECT_TRUE(failed);
    // Each failure comes before any table line, so the output is only the FAILED block.
    EXPECT_EQ(out, "FAILED\nThe answer is too large to show: " + why + "\n\n");
  }
}

}  // namespace
}  // namespace vpn
