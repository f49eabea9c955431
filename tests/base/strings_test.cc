#include "base/strings.h"

#include <gtest/gtest.h>

#include <bitset>

namespace base {
namespace {

TEST(TrimSpaceTest, RemovesWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimSpace(" \t\r\n a b \v\f\n"), "a b");
  EXPECT_EQ(TrimSpace(" \n"), "");
  EXPECT_EQ(TrimSpace("x"), "x");
}

TEST(StringsTest, CaseAndSplitTouchOnlyWhatTheySay) {
  EXPECT_EQ(Lower("AbC-\xC3\x89"), "abc-\xC3\x89");
  EXPECT_EQ(Upper("vpn_endpoint"), "VPN_ENDPOINT");
  EXPECT_TRUE(EqualFold("X-Auth-Token", "x-auth-TOKEN"));
  EXPECT_FALSE(EqualFold("psk", "pskx"));
  EXPECT_EQ(SplitViews("a,,b", ','), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(SplitViews("", ','), std::vector<std::string_view>{""});
  EXPECT_EQ(SplitViews("1.2.", '.'), (std::vector<std::string_view>{"1", "2", ""}));
  EXPECT_EQ(HexDigitValue('7') + HexDigitValue('b') + HexDigitValue('F'), 7 + 11 + 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_EQ(JsonErrorText("[json.exception.parse_error.101] parse error at line 1"), "parse error at line 1");
  EXPECT_EQ(JsonErrorText("[other] x"), "[other] x");
}

TEST(EscapeControlsTest, ControlsBecomeVisible) {
  struct Case {
    std::string text;
    std::string cell;     // escapeLineBreaks = true
    std::string inline_;  // escapeLineBreaks = false
  };
  const Case cases[] = {
      {"plain text é ✓", "plain text é ✓", "plain text é ✓"},
      {"", "", ""},
      {"\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07", "\\x1b]52;c;ZXZpbA==\\x07"},
      {"\x1b]0;title\x1b\\", "\\x1b]0;title\\x1b\\", "\\x1b]0;title\\x1b\\"},
      {"a\rb\x1b[2Kc\x1b[1A", "a\\x0db\\x1b[2Kc\\x1b[1A", "a\\x0db\\x1b[2Kc\\x1b[1A"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"x\x7fy\x1f", "x\\x7fy\\x1f", "x\\x7fy\\x1f"},
      {"line1\nline2\tend", "line1\\nline2\\tend", "line1\nline2\tend"},
      // C1 controls in UTF-8; U+00A0 and U+00C2 are not controls.
      {"\xC2\x9B"
       "31m\xC2\x80\xC2\x9F",
       "\\u009b31m\\u0080\\u009f", "\\u009b31m\\u0080\\u009f"},
      {"\xC2\xA0\xC3\x82", "\xC2\xA0\xC3\x82", "\xC2\xA0\xC3\x82"},
      // Every byte of invalid UTF-8 is escaped: a terminal in 8-bit mode acts on 0x9b.
      {"\xFF\x9B\xC2", "\\xff\\x9b\\xc2", "\\xff\\x9b\\xc2"},
      {"\xC2\x1b", "\\xc2\\x1b", "\\xc2\\x1b"},
      {"a\x9d"
       "8;;x\x9c"
       "b\xE2\x80",
       "a\\x9d8;;x\\x9cb\\xe2\\x80", "a\\x9d8;;x\\x9cb\\xe2\\x80"},
      {"\xED\xA0\x80|\xC0\xAF", "\\xed\\xa0\\x80|\\xc0\\xaf", "\\xed\\xa0\\x80|\\xc0\\xaf"},
      // Invisible characters, in the form of the C1 controls; the visible ones beside them stay.
      {"gw\u202e1-wg", "gw\\u202e1-wg", "gw\\u202e1-wg"},
      {"\u200b\u200f\u2028\u2029\u202a\u2066\u2069\ufeff\u061c\u2060",
       "\\u200b\\u200f\\u2028\\u2029\\u202a\\u2066\\u2069\\ufeff\\u061c\\u2060",
       "\\u200b\\u200f\\u2028\\u2029\\u202a\\u2066\\u2069\\ufeff\\u061c\\u2060"},
      {"a\U000E0001\U000E007Fb", "a\\U000e0001\\U000e007fb", "a\\U000e0001\\U000e007fb"},
      // The soft hyphen, a grapheme joiner, a blank-looking filler and a variation selector show nothing
      // either.
      {"a\u00ad\u034f\u3164\ufe0f\U000E0100b", "a\\u00ad\\u034f\\u3164\\ufe0f\\U000e0100b",
       "a\\u00ad\\u034f\\u3164\\ufe0f\\U000e0100b"},
      {"\u200a\u2010\u00a0\u3000\U0001F600", "\u200a\u2010\u00a0\u3000\U0001F600",
       "\u200a\u2010\u00a0\u3000\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.text, true), c.cell) << c.text;
    EXPECT_EQ(EscapeControls(c.text, false), c.inline_) << c.text;
  }
}

TEST(InvisibleCharacterTest, ExactlyTheLeadBytesOfTheCharactersToEscapeAreFlagged) {
  std::bitset<256> leads;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c > 0x9F && !InvisibleCharacter(c)) continue;
    leads.set(c < 0x800 ? 0xC0 | (c >> 6) : c < 0x10000 ? 0xE0 | (c >> 12) : 0xF0 | (c >> 18));
  }
  for (size_t lead = 0; lead < leads.size(); ++lead)
    EXPECT_EQ(MayStartInvisible(static_cast<unsigned char>(lead)), leads[lead]) << std::hex << lead;
}

TEST(DecodeUtf8Test, WellFormedSequencesOnly) {
  struct Case {
    std::string text;
    size_t length;
    char32_t code_point;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {std::string("\0", 1), 1, 0},
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC0\x80", 0, 0},          // overlong
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xE2\x82", 0, 0},  // cut off
      {"\xC3"
       "A",
       0, 0},
  };
  for (const auto& c : cases) {
    char32_t code_point = 0;
    EXPECT_EQ(DecodeUtf8(c.text, 0, &code_point), c.length) << c.text;
    if (c.length > 0) {
      EXPECT_EQ(code_point, c.code_point) << c.text;
    }
  }
  EXPECT_EQ(DecodeUtf8("a\xE2\x82\xAC", 1), 3u);
}

// Edits of single bytes, a swapped pair counting as one, letters of any case
// alike; beyond the most asked for, one more than it.
TEST(EditDistanceTest, CountsEditsUpToTheMost) {
  struct Case {
    std::string_view a, b;
    size_t most, distance;
  } cases[] = {
      {"", "", 2, 0},
      {"ikes", "ikes", 2, 0},
      {"IKES", "ikes", 2, 0},
      {"connectoins", "connections", 2, 1},
      {"ike-craete", "ike-create", 2, 1},
      {"ipsecc", "ipsec", 2, 1},
      {"gatway", "gateways", 2, 2},
      {"ab", "ba", 2, 1},
      // A pair swapped and then edited again counts each edit.
      {"ca", "abc", 5, 3},
      {"kitten", "sitting", 5, 3},
      {"kitten", "sitting", 2, 3},
      {"x", "ikes", 2, 3},
      {"", "ike", 2, 3},
      {"network", "gateways", 10, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b, c.most), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a, c.most), c.distance) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace base
