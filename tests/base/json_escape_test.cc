/*
 * Tests DecodeJsonEscape. It reads one JSON escape at a position, returns its length in bytes, and
 * writes the character it stands for into the out-parameter; a length of 0 means there is no
 * escape there.
 */
#include "base/json_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(DecodeJsonEscapeTest, LengthAndCharacterOfEachEscape) {
  constexpr char32_t kUntouched = 0x2A;
  struct Case {
    std::string text;
    size_t pos;
    size_t length;
    char32_t unit;
  };
  const Case cases[] = {
      {R"(\")", 0, 2, U'"'},
      {R"(\\)", 0, 2, U'\\'},
      {R"(\/)", 0, 2, U'/'},
      {R"(\b)", 0, 2, U'\b'},
      {R"(\f)", 0, 2, U'\f'},
      {R"(\n)", 0, 2, U'\n'},
      {R"(\r)", 0, 2, U'\r'},
      {R"(\t)", 0, 2, U'\t'},
      {R"(ab\nc)", 2, 2, U'\n'},
      {R"(\u00e9x)", 0, 6, 0xE9},
      {R"(\u00E9)", 0, 6, 0xE9},
      {R"(\u0000)", 0, 6, 0},
      {R"(\ud83d\ude00)", 0, 12, 0x1F600},
      {R"(\uDBFF\uDFFF)", 0, 12, 0x10FFFF},
      // A surrogate outside a pair is itself; the checker refuses it.
      {R"(\ud83d)", 0, 6, 0xD83D},
      {R"(\ud83dx\ude00)", 0, 6, 0xD83D},
      {R"(\ud83d\u0041)", 0, 6, 0xD83D},
      {R"(\ud83d\n)", 0, 6, 0xD83D},
      {R"(\ud83d\ude0)", 0, 6, 0xD83D},
      {R"(\ude00\ud83d)", 0, 6, 0xDE00},
      {R"(\ud83d\ud83d)", 0, 6, 0xD83D},
      // No escape: `unit` stays as it was.
      {R"(\)", 0, 0, kUntouched},
      {R"(\x)", 0, 0, kUntouched},
      {R"(\U00e9)", 0, 0, kUntouched},
      {R"(\u00e)", 0, 0, kUntouched},
      {R"(\u00g9)", 0, 0, kUntouched},
      {R"(\u+0e9)", 0, 0, kUntouched},
      {R"(n\)", 0, 0, kUntouched},
      {"", 0, 0, kUntouched},
  };
  for (const Case& c : cases) {
    // The preset value shows whether a case returning 0 wrote anything to the out-parameter.
    char32_t unit = kUntouched;
    EXPECT_EQ(DecodeJsonEscape(c.text, c.pos, unit), c.length) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
  }
}

}  // namespace
}  // namespace base
