#include "base/json_escape.h"

#include <array>
#include <cstdint>

#include "base/strings.h"

namespace base {
namespace {

// By the byte after the backslash: the character its short escape stands
// for, or 0. Tables, since a large answer may hold an escape every few bytes.
constexpr std::array<char, 256> kShortEscapes = [] {
  std::array<char, 256> table{};
  constexpr std::string_view kPairs = "\"\"\\\\//b\bf\fn\nr\rt\t";  // the escape, its character
  for (size_t i = 0; i < kPairs.size(); i += 2) table[static_cast<unsigned char>(kPairs[i])] = kPairs[i + 1];
  return table;
}();

// By byte: its value as a hex digit, or -1.
constexpr std::array<int8_t, 256> kHexDigits = [] {
  std::array<int8_t, 256> table{};
  for (size_t c = 0; c < table.size(); ++c)
    table[c] = static_cast<int8_t>(HexDigitValue(static_cast<char>(c)));
  return table;
}();

// The value of the four hex digits at text[pos], or -1.
int32_t Hex4(std::string_view text, size_t pos) {
  if (pos + 4 > text.size()) return -1;
  const auto digit = [&](size_t i) -> int32_t {
    return kHexDigits[static_cast<unsigned char>(text[pos + i])];
  };
  const int32_t a = digit(0), b = digit(1), c = digit(2), d = digit(3);
  // A -1 among them sets the sign bit.
  if ((a | b | c | d) < 0) return -1;
  return a << 12 | b << 8 | c << 4 | d;
}

}  // namespace

size_t DecodeJsonEscape(std::string_view text, size_t pos, char32_t& unit) {
  if (pos + 1 >= text.size() || text[pos] != '\\') return 0;
  const char e = text[pos + 1];
  if (e != 'u') {
    const char c = kShortEscapes[static_cast<unsigned char>(e)];
    if (c == 0) return 0;
    unit = static_cast<unsigned char>(c);
    return 2;
  }
  const int32_t high = Hex4(text, pos + 2);
  if (high < 0) return 0;
  if (high >= 0xD800 && high <= 0xDBFF && pos + 8 <= text.size() && text[pos + 6] == '\\' &&
      text[pos + 7] == 'u') {
    if (const int32_t low = Hex4(text, pos + 8); low >= 0xDC00 && low <= 0xDFFF) {
      unit = static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
      return 12;
    }
  }
  unit = static_cast<char32_t>(high);
  return 6;
}

}  // namespace base
