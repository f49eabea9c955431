/*
 * Tests DisplayWidth, which counts the terminal columns of UTF-8 text, and CharCount, which counts
 * code points. Invalid or cut-off bytes count one each in both. InitWidth takes LC_ALL, LC_CTYPE
 * and LANG and decides from the first one set whether East Asian ambiguous characters take two
 * columns. AmbiguousIsWide reports that decision. ScopedLocale sets the decision for one scope.
 */
#include "terminal/width.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scoped_env.h"

namespace terminal {
namespace {

// Sets the width mode from the locale variables (nullptr: unset); after,
// from none set.
class ScopedLocale {
 public:
  // nullptr is passed as "", so unset and empty mean the same to InitWidth.
  ScopedLocale(const char* lc_all, const char* lc_ctype, const char* lang) {
    InitWidth(lc_all ? lc_all : "", lc_ctype ? lc_ctype : "", lang ? lang : "");
  }
  // Re-initialising with nothing set returns to narrow ambiguous characters for later tests.
  ~ScopedLocale() { InitWidth("", "", ""); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
};

TEST(DisplayWidthTest, CountsTerminalColumns) {
  ScopedLocale locale("", "", "en_US.UTF-8");
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},  // two ideographs
      {"\xEF\xBC\xA1", 2},              // full-width A
      {"e\xCC\x81", 1},                 // e and a combining acute accent
      {std::string("a\0b", 3), 2},      // NUL takes no column
      {"\t\x1B", 2},                    // other controls one each
      {"\xCE\xB1", 1},                  // alpha, ambiguous
      {"\xE2\x91\xA0", 1},              // circled one, ambiguous
      {"\xFF\xFE", 2},                  // invalid bytes one each
      {"a\xE4\xB8", 3},                 // a cut-off ideograph
      {"\xF0\x9F\x98\x80", 2},          // emoji
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(DisplayWidth(text), want) << testing::PrintToString(text);
}

TEST(DisplayWidthTest, AmbiguousWideInEastAsianLocales) {
  {
    ScopedLocale locale(nullptr, nullptr, "ja_JP.UTF-8");
    EXPECT_TRUE(AmbiguousIsWide());
    EXPECT_EQ(DisplayWidth("\xCE\xB1"), 2);
    EXPECT_EQ(DisplayWidth("\xE2\x91\xA0"), 2);
    EXPECT_EQ(DisplayWidth("\xE4\xB8\xAD"), 2);
    // The invalid \xFF still counts one column: only true ambiguous characters widen.
    EXPECT_EQ(DisplayWidth("a\xFF"), 2);
  }
  // The first non-empty variable decides: LC_CTYPE here, when LC_ALL is "". So LC_ALL "C" makes
  // ja_JP in LANG narrow. "jam" does not match, while a bare "zh" does.
  const struct {
    const char* all;
    const char* ctype;
    const char* lang;
    bool wide;
  } cases[] = {
      {"", "zh_CN.GB18030", "en_US", true},
      {"ko_KR", "en_US", "en_US", true},
      {"C", "", "ja_JP", false},
      {"", "", "", false},
      {"", "", "jam", false},
      {"", "", "zh", true},
  };
  for (const auto& c : cases) {
    ScopedLocale locale(c.all, c.ctype, c.lang);
    EXPECT_EQ(AmbiguousIsWide(), c.wide) << c.all << "|" << c.ctype << "|" << c.lang;
    EXPECT_EQ(DisplayWidth("\xCE\xB1"), c.wide ? 2 : 1);
  }
}

TEST(CharCountTest, CountsCodePoints) {
  EXPECT_EQ(CharCount(""), 0);
  EXPECT_EQ(CharCount("abc"), 3);
  EXPECT_EQ(CharCount("\xE4\xB8\xAD\xE6\x96\x87"), 2);
  EXPECT_EQ(CharCount("e\xCC\x81"), 2);
  // Two invalid bytes, 'a', and the two bytes of a cut-off ideograph counted one each: 2 + 1 + 2 =
  // 5.
  EXPECT_EQ(CharCount("\xFF\xFE"
                      "a\xE4\xB8"),
            5);
}

}  // namespace
}  // namespace terminal
