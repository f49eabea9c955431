// Small text helpers shared by every subsystem: ASCII case, white space,
// splitting, hex digits, UTF-8, the environment, the wording of system
// errors, and the escapes that keep control bytes off a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// ASCII letters only; every other byte stays as it is.
std::string Lower(std::string_view text);
std::string Upper(std::string_view text);
bool EqualFold(std::string_view a, std::string_view b);

// `text` without leading and trailing white space.
std::string TrimSpace(std::string_view text);

// The pieces between the separators, as views of `text`; one piece for a
// text without one.
std::vector<std::string_view> SplitViews(std::string_view text, char separator);

// The value of a hex digit in either case, or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at text[pos] (1 for ASCII),
// with its code point in `code_point` when given; 0 for a byte that starts
// no such sequence (overlong forms, surrogates and cut-off sequences too).
inline size_t DecodeUtf8(std::string_view text, size_t pos, char32_t* code_point = nullptr) {
  auto at = [&](size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
  };
  auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(i) >= lo && at(i) <= hi; };
  const unsigned c = at(0);
  size_t n = 0;
  if (c < 0x80) {
    n = 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = cont(1) ? 2 : 0;
  } else if (c == 0xE0) {
    n = cont(1, 0xA0) && cont(2) ? 3 : 0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    n = cont(1) && cont(2) ? 3 : 0;
  } else if (c == 0xED) {
    n = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  } else if (c == 0xF0) {
    n = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  } else if (c >= 0xF1 && c <= 0xF3) {
    n = cont(1) && cont(2) && cont(3) ? 4 : 0;
  } else if (c == 0xF4) {
    n = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  }
  if (n > 0 && code_point) {
    char32_t value = n == 1 ? c : c & (0x7Fu >> n);
    for (size_t i = 1; i < n; ++i) value = value << 6 | (at(i) & 0x3F);
    *code_point = value;
  }
  return n;
}

// The variable's value; "" when it is not set.
std::string Env(const char* name);

// strerror's text with its first letter in lower case, as the host's tools print it.
std::string SystemErrorText(int errnum);

// The code points from `first` to `last`, both included.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// The C1 controls, U+0080-U+009F.
inline constexpr CodeRange kC1Controls = {0x80, 0x9F};
inline constexpr bool IsC1Control(char32_t code) {
  return code >= kC1Controls.first && code <= kC1Controls.last;
}

// Characters that show nothing of their own or change how the text around
// them looks: Unicode's default-ignorable code points (direction marks,
// overrides and isolates, zero-width and other format characters, the soft
// hyphen, fillers, variation selectors, the tag characters) and the line
// and paragraph separators. Tables and the JSON form show them escaped, so
// that one name cannot pass for another. In ascending order.
inline constexpr CodeRange kInvisibleRanges[] = {
    {0xAD, 0xAD},       {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// InvisibleCharacter stops at the first range that starts after the character.
static_assert(
    [] {
      for (size_t i = 0; i < std::size(kInvisibleRanges); ++i) {
        const CodeRange& range = kInvisibleRanges[i];
        if (range.first > range.last || (i > 0 && range.first <= kInvisibleRanges[i - 1].last)) return false;
      }
      return true;
    }(),
    "kInvisibleRanges ascends and no two overlap");

// Whether `c` is one of kInvisibleRanges.
constexpr bool InvisibleCharacter(char32_t c) {
  for (const CodeRange& range : kInvisibleRanges) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

// The first byte of the UTF-8 form of `c`.
constexpr unsigned char Utf8LeadByte(char32_t c) {
  return static_cast<unsigned char>(c < 0x80      ? c
                                    : c < 0x800   ? 0xC0 | (c >> 6)
                                    : c < 0x10000 ? 0xE0 | (c >> 12)
                                                  : 0xF0 | (c >> 18));
}

// One bit by byte: whether it leads the UTF-8 form of a C1 control or of an
// invisible character, made from the ranges when this compiles.
inline constexpr std::array<uint64_t, 4> kInvisibleLeads = [] {
  std::array<uint64_t, 4> leads{};
  auto add = [&leads](const CodeRange& range) {
    for (char32_t c = range.first; c <= range.last; ++c) {
      const unsigned char lead = Utf8LeadByte(c);
      leads[lead >> 6] |= uint64_t{1} << (lead & 63);
    }
  };
  add(kC1Controls);
  for (const CodeRange& range : kInvisibleRanges) add(range);
  return leads;
}();

// Whether `lead` is the first byte of the UTF-8 form of a C1 control or of
// an invisible character: text without any of them needs neither escaped.
constexpr bool MayStartInvisible(unsigned char lead) {
  return (kInvisibleLeads[lead >> 6] >> (lead & 63)) & 1;
}

// Appends `prefix` and `code` in `digits` lower-case hex digits: the one way
// every escape writes a character by its number (\x1b, \u009b, \U0010ffff).
void AppendHexEscape(std::string& out, std::string_view prefix, uint32_t code, int digits);

// Appends the JSON escape of a byte that a JSON string may not hold as it
// is: '"', '\\' and the C0 controls ("\n", "\u001b"), as JSON writers
// spell them; false, with nothing appended, for any other byte.
bool AppendJsonEscape(std::string& out, unsigned char c);

// `text` with C0 controls and DEL as \x1b, every byte that is not part of
// well-formed UTF-8 as \x9b, C1 controls (U+0080-U+009F) as \u009b and
// invisible characters (InvisibleCharacter) as \u202e or \U000e0001, so
// that text from elsewhere can neither drive the terminal nor hide what it
// shows. With `escape_line_breaks` newline and tab become \n and \t too (a
// table cell stays on one line); without, they stay.
std::string EscapeControls(std::string_view text, bool escape_line_breaks);
// Where EscapeControls would first change `text`, or its size: a long text
// with nothing to escape is not copied.
size_t FirstEscaped(std::string_view text, bool escape_line_breaks);

// True when `text` is well-formed UTF-8.
bool ValidUtf8(std::string_view text);

// A JSON library message without its "[json.exception.kind.id] " prefix.
std::string_view JsonErrorText(std::string_view what);

// The edits (a byte put in, taken out or changed, or two neighbours
// swapped) that turn `a` into `b`, ASCII letters in any case alike; `most`
// + 1 for more than `most`. For the nearest of a few short names.
size_t EditDistance(std::string_view a, std::string_view b, size_t most);

}  // namespace base
