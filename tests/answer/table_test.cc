/*
 * Tests how a JSON value becomes the text of one table cell and how a DocumentTable prints its
 * rows through terminal::StdUI. Most cell cases are checked twice: by display_oracle::CellText on
 * an nlohmann::json value, and by CellText reading the same value in place from a JsonText
 * document. The two must agree on nesting far deeper than the stack, on dropping key members, on
 * masking secrets held as numbers, and on invalid UTF-8. The fixture sets the width up and turns
 * colour off, so printed tables compare byte for byte with captured standard output.
 */
#include "answer/table.h"

#include <gtest/gtest.h>

#include <string>

#include "answer/json_text.h"
#include "common/display_oracle.h"
#include "terminal/redirect.h"
#include "terminal/scoped_env.h"
#include "terminal/width.h"

namespace answer {
namespace {

using display_oracle::DocumentTable;
using nlohmann::json;
using terminal_test::CaptureStdout;
using terminal_test::ScopedColor;

std::string Spaces(size_t n) { return std::string(n, ' '); }

class ResultTableTest : public testing::Test {
 protected:
  // Every fixture test starts from the same InitWidth call with empty arguments, so column layout
  // is set up the same way in each test.
  ResultTableTest() { terminal::InitWidth("", "", ""); }
  ScopedColor color_{false};

  // Print returns an error value that is false on success, so this helper only fits tables that
  // are expected to print; the text is whatever reached standard output while Print ran.
  static std::string Printed(const DocumentTable& table) {
    CaptureStdout cout;
    EXPECT_FALSE(table.Print(terminal::StdUI()));
    return cout.Text();
  }
};

// Alone, a number takes its shortest form and switches to an exponent from one million on. Inside
// an object, a number takes three decimals ("3600.000"). Each object member prints as "key: value
// " with a trailing space. Arrays print their items separated by spaces, and null prints as
// nothing, which leaves the double space in "[1  true ...". Arrays and objects nested in an object
// member keep their compact JSON.
TEST(CellTextTest, TextFormsOfValues) {
  const std::pair<json, std::string> cases[] = {
      {nullptr, ""},
      {"text 100%", "text 100%"},
      {true, "true"},
      {false, "false"},
      {600, "600"},
      {-3, "-3"},
      {1000000, "1e+06"},
      {1.5, "1.5"},
      {0.00001, "1e-05"},
      {18446744073709551615u, "1.8446744073709552e+19"},
      {json::array({"a", "b"}), "[a b]"},
      {json::array(), "[]"},
      {json::array({1, nullptr, true, json::array({"x"}), {{"k", 2}}}), "[1  true [x] k: 2.000 ]"},
      {{{"value", 3600}, {"units", "seconds"}}, "units: seconds value: 3600.000 "},
      {{{"a", 1.5}, {"b", 0.5}, {"c", -2}}, "a: 1.500 b: 0.500 c: -2.000 "},
      {{{"t", true}, {"n", nullptr}, {"l", {1, 2}}, {"o", {{"x", 1}}}},
       "l: [1,2] n: null o: {\"x\":1} t: true "},
      {json::object(), ""},
  };
  // value.dump() writes object members in nlohmann's sorted key order, so the in-place reader sees
  // "units" before "value" and must produce the same sorted text as the oracle.
  for (const auto& [value, want] : cases) {
    EXPECT_EQ(display_oracle::CellText(value), want) << value.dump();
    // The same text read in place from the value's JSON.
    const std::string text = value.dump();
    JsonText doc(text);
    ASSERT_TRUE(doc.Valid()) << text;
    EXPECT_EQ(CellText(doc, doc.Root()), want) << text;
  }
}

// Numbers as written, around where a short integer stops reading as itself.
TEST(CellTextTest, NumberTokensReadAsTheDecoderReadsThem) {
  // 999999 and 1000000 sit on either side of the switch to an exponent, and the 21-digit token is
  // past any 64-bit integer. The in-place reader must match what parsing with nlohmann and
  // formatting gives for each token.
  for (const char* token : {"0", "-0", "7", "-7", "999999", "-999999", "1000000", "-1000000", "100000", "0.0",
                            "-0.0", "1e2", "12.50", "123456789012345678901"}) {
    JsonText doc(token);
    ASSERT_TRUE(doc.Valid()) << token;
    EXPECT_EQ(CellText(doc, doc.Root()), display_oracle::CellText(json::parse(token))) << token;
  }
}

// A service answer may nest deeper than the stack could follow.
TEST(CellTextTest, DeepNestingNeedsNoStack) {
  constexpr size_t kDepth = 200000;
  json lists = json::array();
  json objects = 1;
  for (size_t i = 0; i < kDepth; ++i) {
    lists = json::array({std::move(lists)});
    objects = json{{"a", std::move(objects)}};
  }
  // kDepth + 1 brackets: kDepth wrappers around the innermost empty array.
  const std::string deep_lists = std::string(kDepth + 1, '[') + std::string(kDepth + 1, ']');
  EXPECT_EQ(display_oracle::CellText(lists), deep_lists);
  std::string text = display_oracle::CellText(json{{"k", std::move(objects)}, {"v", 1}});
  // Worked length: "k: " is 3 bytes, each "{\"a\":" is 5 (times kDepth), then "1", then kDepth
  // closing braces, then " v: 1.000 " at 10 bytes.
  EXPECT_EQ(text.size(), 3 + 5 * kDepth + 1 + kDepth + 10);
  EXPECT_EQ(text.substr(0, 13), "k: {\"a\":{\"a\":");
  EXPECT_EQ(text.substr(text.size() - 13), "}}} v: 1.000 ");

  // Read in place, the same texts.
  JsonText lists_doc(deep_lists);
  EXPECT_EQ(CellText(lists_doc, lists_doc.Root()), deep_lists);
  // Built by hand to be the same text the nested objects would dump to, so the in-place reader
  // gets input of the same depth without a dump of 200000 levels.
  std::string objects_text = "{\"k\":";
  for (size_t i = 0; i < kDepth; ++i) objects_text += "{\"a\":";
  objects_text += "1" + std::string(kDepth, '}') + ",\"v\":1}";
  JsonText objects_doc(objects_text);
  EXPECT_EQ(CellText(objects_doc, objects_doc.Root()), text);
}

// A member that holds a key never shows, however deep in a cell.
TEST(CellTextTest, KeyMembersAreLeftOutAtEveryDepth) {
  // Key members vanish even from the compact JSON of a nested object ("a: {\"b\":{\"c\":2}}"). An
  // object they leave empty shows as "{}" inside an array and as nothing at the top level.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"psk":"NestedKey222","id":"p1"})", "id: p1 "},
      {R"([{"preSharedKey":"x","cidr":"10.0.0.0/24"}])", "[cidr: 10.0.0.0/24 ]"},
      {R"({"subnets":[{"psk":"GwKey444"}],"a":{"b":{"Pre_Shared_Key":1,"c":2}}})",
       R"(a: {"b":{"c":2}} subnets: [{}] )"},
      {R"([[{"ike_psk":[1],"n":null}]])", "[[n: null ]]"},
      {R"({"psk":"x"})", ""},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(display_oracle::CellText(json::parse(text)), want) << text;
    JsonText doc(text);
    ASSERT_TRUE(doc.Valid()) << text;
    EXPECT_EQ(CellText(doc, doc.Root()), want) << text;
  }
}

// A key that reads as a number is masked in any spelling the cell gives it.
TEST(CellTextTest, NumbersWithASecretsValueAreMasked) {
  // A number is masked when its value equals a secret, whatever its spelling: 1.2e1, 120e-1 and
  // 12.0 all equal 12, and 9.8765432101e10 equals 98765432101. 12.5 does not. Strings must equal
  // the secret as a whole, so "x12" is kept.
  base::Secrets secrets;
  secrets.Add("12");
  secrets.Add("98765432101");
  const std::string m(base::kRedactionMask);
  const std::pair<std::string, std::string> cases[] = {
      {"12", m},
      {"1.2e1", m},
      {"9.8765432101e10", m},
      {"12.5", "12.5"},
      {R"({"mtu":12.0,"n":13})", "mtu: " + m + " n: 13.000 "},
      {R"([120e-1,{"a":[1.2E1,7]}])", "[" + m + " a: [" + m + ",7] ]"},
      {R"({"d":"12","e":"x12"})", "d: " + m + " e: x12 "},
  };
  for (const auto& [text, want] : cases) {
    JsonText doc(text);
    ASSERT_TRUE(doc.Valid()) << text;
    EXPECT_EQ(CellText(doc, doc.Root(), kMaxRowBytes, nullptr, &secrets), want) << text;
  }
}

// A top-level string keeps its raw bytes here; escaping them is left to printing, as
// InvalidUtf8IsShownEscapedAndCountsItsEscapes shows.
TEST(CellTextTest, InvalidUtf8DoesNotThrow) {
  json nested = {{"k", json::array({std::string("\xFF")})}};
  EXPECT_NO_THROW(display_oracle::CellText(nested));
  EXPECT_EQ(display_oracle::CellText(std::string("a\xFF")), "a\xFF");
}

TEST_F(ResultTableTest, NoRowsPrintsTheMessage) {
  // A table with no rows prints the message. So does one with rows but no fields, because it has
  // no columns to show.
  EXPECT_EQ(Printed(DocumentTable({"name"})), "No resource were found.\n\n");
  DocumentTable no_fields({});
  no_fields.AddRow({{"name", "x"}});
  EXPECT_EQ(Printed(no_fields), "No resource were found.\n\n");
}

TEST_F(ResultTableTest, OneRowWithHeader) {
  DocumentTable table({"name", "lifetime", "gateway_ip"});
  // "other" is not a field, so it is ignored. The Lifetime column is 33 wide: the 31-byte cell
  // ("units: seconds " is 15 bytes, "value: 3600.000 " is 16) plus 2. The heading "Lifetime(s) "
  // is 12 bytes, so it gets 21 more spaces.
  table.AddRow({{"name", "ike1"}, {"lifetime", {{"units", "seconds"}, {"value", 3600}}}, {"other", 1}});
  // name: 4+2; lifetime: 31+2; gateway_ip: 10+2 (missing field, empty cell)
  std::string row =
      "ike1  "
      "units: seconds value: 3600.000   " +
      Spaces(12);
  std::string head = "\x1B[1mName  Lifetime(s) " + Spaces(21) + "Gateway ip  \x1B[0m";
  EXPECT_EQ(Printed(table), "\n" + head + "\n" + row + "\n\n");

  // Hiding the head drops both its leading blank line and the bold heading line.
  table.hide_head = true;
  EXPECT_EQ(Printed(table), row + "\n\n");
}

TEST_F(ResultTableTest, HeaderIsColouredWhenColourIsOn) {
  ScopedColor on(true);
  DocumentTable table({"id"});
  table.AddRow({{"id", "7"}});
  // With colour on, the bold heading is wrapped again in the colour sequence; rows stay plain.
  EXPECT_EQ(Printed(table), "\n\x1B[1;38m\x1B[1mId  \x1B[0m\x1B[0m\n7   \n\n");
}

// NO_COLOR and TERM=dumb take the bold away too; ZELCORA_COLOR=true keeps it.
TEST_F(ResultTableTest, HeaderIsPlainWhenTheConventionsAskForIt) {
  struct Case {
    const char* color;  // ZELCORA_COLOR
    const char* no_color;
    const char* term;
    std::string want;
  };
  const std::string bold = "\n\x1B[1mId  \x1B[0m\n7   \n\n";
  // NO_COLOR set to an empty string counts as unset, so the third case keeps its bold.
  // ZELCORA_COLOR=true beats both NO_COLOR and TERM=dumb and gives the full colour wrap.
  const Case cases[] = {
      {"false", "1", nullptr, "\nId  \n7   \n\n"},
      {"false", nullptr, "dumb", "\nId  \n7   \n\n"},
      {"false", "", "xterm", bold},
      {"false", nullptr, nullptr, bold},
      {"true", "1", "dumb", "\n\x1B[1;38m\x1B[1mId  \x1B[0m\x1B[0m\n7   \n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZELCORA_COLOR=" << c.color
                                    << " NO_COLOR=" << (c.no_color ? c.no_color : "<unset>")
                                    << " TERM=" << (c.term ? c.term : "<unset>"));
    terminal_test::ChooseColors(
        {.zelcora_color = c.color, .no_color = c.no_color ? c.no_color : "", .term = c.term ? c.term : ""});
    DocumentTable table({"id"});
    table.AddRow({{"id", "7"}});
    EXPECT_EQ(Printed(table), c.want);
  }
  // Puts the default colour choice back, so later tests don't inherit the last case.
  terminal_test::ChooseColors({});
}

TEST_F(ResultTableTest, ColumnWidths) {
  DocumentTable table({"name", "x", "y"});
  // Width counts display columns, not bytes: the two ideographs take 6 bytes but 4 columns, as
  // wide as "abcd", so that column is 4 + 2 = 6. A null cell prints as blanks.
  table.AddRow({{"name", "abcdefghij"}, {"x", "\xE4\xB8\xAD\xE6\x96\x87"}, {"y", nullptr}});
  table.AddRow({{"name", "ab"}, {"x", "abcd"}, {"y", 1.5}});
  table.hide_head = true;
  // ten characters under a four-letter name: 12; two ideographs as wide as four letters
  EXPECT_EQ(Printed(table),
            "abcdefghij  "
            "\xE4\xB8\xAD\xE6\x96\x87  "
            "     \n"
            "ab          "
            "abcd  "
            "1.5  \n\n");
}

TEST_F(ResultTableTest, PrintTwiceRepeatsEverything) {
  DocumentTable table({"id"});
  table.AddRow({{"id", "a"}});
  std::string once = Printed(table);
  CaptureStdout cout;
  // Printing does not use up the rows: a second Print writes the same text again.
  EXPECT_FALSE(table.Print(terminal::StdUI()));
  EXPECT_FALSE(table.Print(terminal::StdUI()));
  EXPECT_EQ(cout.Text(), once + once);
}

TEST_F(ResultTableTest, Headings) {
  // An underscore becomes a space without capitalising the next word ("X yz"). A hyphen, dot,
  // space or slash capitalises the word after it. The first letter is raised even outside ASCII (é
  // becomes É), and a leading digit stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"encryption_algorithm", "Encryption algorithm"},
      {"ikepolicy_name", "Ikepolicy name"},
      {"lifetime", "Lifetime(s)"},
      {"x_yz", "X yz"},
      {"peer-address", "Peer-Address"},
      {"a.b c/d", "A.B C/D"},
      {"2fa", "2fa"},
      {"\xC3\xA9lan vital", "\xC3\x89lan Vital"},
      {"\xFFx y", "\\xffx Y"},  // a byte that is no UTF-8 is shown escaped
  };
  for (const auto& [field, want] : cases) {
    Table table({field});
    EXPECT_EQ(table.GetHead(), "\x1B[1m" + want + " \x1B[0m") << field;
  }
}

// Every line is padded to the widest cells: a few wide cells over many short
// rows would print far more than the answer holds.
TEST_F(ResultTableTest, ATableFarBeyondItsAnswerIsRefusedBeforeItsFirstLine) {
  // One 1 MiB cell widens every line, the heading's too, so 22 lines make over 22 MiB. With
  // answer_bytes 0, Print fails and writes nothing. With a 1 MiB answer, the whole table prints.
  DocumentTable table({"name"});
  table.AddRow({{"name", std::string(size_t{1} << 20, 'x')}});
  for (int i = 0; i < 20; ++i) table.AddRow({{"name", "a"}});
  // 22 lines of a MiB (the header's too) against 8 MiB, then 24 MiB.
  const std::pair<size_t, std::string> cases[] = {
      {0, "The answer is too large to show: the table would take more than 16 times its size."},
      {size_t{1} << 20, ""},
  };
  for (const auto& [answer_bytes, want] : cases) {
    table.answer_bytes = answer_bytes;
    CaptureStdout cout;
    EXPECT_EQ(table.Print(terminal::StdUI()).Message(), want);
    if (want.empty()) {
      EXPECT_GT(cout.Text().size(), size_t{22} << 20);
    } else {
      EXPECT_EQ(cout.Text(), "");
    }
  }
}

TEST_F(ResultTableTest, InvalidUtf8IsShownEscapedAndCountsItsEscapes) {
  DocumentTable table({"name"});
  table.AddRow({{"name", std::string("\xFF\xFE")}});
  table.AddRow({{"name", std::string("\xE4\xB8")}});
  table.AddRow({{"name", std::string("a\xE2\x80\xAE"
                                     "b")}});
  table.hide_head = true;
  EXPECT_EQ(Printed(table), "\\xff\\xfe  \n\\xe4\\xb8  \na\\u202eb  \n\n");
}

}  // namespace
}  // namespace answer
