/*
 * Tests the text helpers in base. FormatFloat gives the shortest form of a number, switching to an
 * exponent outside a fixed range. Quote escapes whatever a terminal could misread. Sprintf fills
 * verbs from a value list and marks missing or extra values. FillTemplate replaces {{.Name}}
 * placeholders from named values.
 */
#include "base/format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace base {
namespace {

// The switch to an exponent happens at one million and below 0.0001: 999999 and 0.0001 stay plain,
// while 1234567 becomes 1.234567e+06. The exponent has at least two digits ("e-05").
TEST(FormatFloatTest, ShortestFormWithExponentFromOneMillion) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {600, "600"},
      {1000000, "1e+06"},
      {1.5, "1.5"},
      {999999, "999999"},
      {123456.7, "123456.7"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-2.5e-7, "-2.5e-07"},
      {0.1, "0.1"},
      {0, "0"},
      {1e21, "1e+21"},
      {3600, "3600"},
      {-42, "-42"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.value;
}

TEST(QuoteTest, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote("tab\there\n"), "\"tab\\there\\n\"");
  EXPECT_EQ(Quote(std::string("\x01\x7f", 2)), "\"\\x01\\x7f\"");
  EXPECT_EQ(Quote("héllo"), "\"héllo\"");
  EXPECT_EQ(Quote("\xff"), "\"\\xff\"");  // invalid UTF-8 byte
  // Characters outside ASCII that do not print: C1 controls (a terminal may
  // read U+009B as the start of a control sequence), no-break space, format
  // characters such as the bidirectional override.
  EXPECT_EQ(Quote("\u009b31m\u0085"), "\"\\u009b31m\\u0085\"");
  EXPECT_EQ(Quote("a\u00a0b\u202e\u0604"), "\"a\\u00a0b\\u202e\\u0604\"");
  // Code points past U+FFFF are escaped as \U with eight lowercase hex digits; printable ones such
  // as U+1F600 stay as they are.
  EXPECT_EQ(Quote("\U000E0001\U0010FFFF"), "\"\\U000e0001\\U0010ffff\"");
  EXPECT_EQ(Quote("\u6f22\u5b57 \u00e9 \u20ac \U0001F600"), "\"\u6f22\u5b57 \u00e9 \u20ac \U0001F600\"");
}

TEST(SprintfTest, VerbsAndMismatches) {
  // Values fill the verbs in order. A verb with no value left gives %!s(MISSING), and a value left
  // over is appended as %!(EXTRA type=value). %v prints an Error as its message and a vector of
  // strings as [a b].
  EXPECT_EQ(Sprintf("%d.%d.%d", {1, 4, 0}), "1.4.0");
  EXPECT_EQ(Sprintf("%s is %v", {"x", 1.5}), "x is 1.5");
  EXPECT_EQ(Sprintf("invalid %q for -%s", {"a b", "v"}), "invalid \"a b\" for -v");
  EXPECT_EQ(Sprintf("100%% %v", {Error::New("boom")}), "100% boom");
  EXPECT_EQ(Sprintf("%v", {std::vector<std::string>{"a", "b"}}), "[a b]");
  EXPECT_EQ(Sprintf("%s and %s", {"one"}), "one and %!s(MISSING)");
  EXPECT_EQ(Sprintf("%s", {"50% off"}), "50% off");  // values are never re-formatted
  EXPECT_EQ(Sprintf("plain", {"x"}), "plain%!(EXTRA string=x)");
}

TEST(FillTemplateTest, ReplacesNamedPlaceholders) {
  Values v{{"Err", Error::New("bad")}, {"Num", 2}, {"typ", "ike"}};
  // A placeholder is filled each time it appears. An unknown name gives "<no value>", and an
  // unclosed one is left as written.
  EXPECT_EQ(FillTemplate("Error: {{.Err}}\n", v), "Error: bad\n");
  EXPECT_EQ(FillTemplate("{{.Num}} argument(s) for {{.typ}}{{.typ}}", v), "2 argument(s) for ikeike");
  EXPECT_EQ(FillTemplate("missing {{.Nope}}", v), "missing <no value>");
  EXPECT_EQ(FillTemplate("unclosed {{.Err", v), "unclosed {{.Err");
  EXPECT_EQ(FillTemplate("${{.Err}}", v), "$bad");
}

}  // namespace
}  // namespace base
