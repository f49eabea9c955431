#include "base/strings.h"

#include <unistr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace base {
namespace {

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), LowerByte);
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperByte);
  return out;
}

bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return LowerByte(x) == LowerByte(y); });
}

std::string TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(kSpace);
  return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string_view> SplitViews(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string SystemErrorText(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = LowerByte(text[0]);
  return text;
}

bool ValidUtf8(std::string_view text) {
  return u8_check(reinterpret_cast<const uint8_t*>(text.data()), text.size()) == nullptr;
}

std::string_view JsonErrorText(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    if (size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return what;
}

void AppendHexEscape(std::string& out, std::string_view prefix, uint32_t code, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.append(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[code >> shift & 0xF];
}

bool AppendJsonEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      if (c >= 0x20) return false;
      AppendHexEscape(out, "\\u", c, 4);
      return true;
  }
}

size_t FirstEscaped(std::string_view text, bool escape_line_breaks) {
  for (size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) {
      ++pos;
    } else if (c < 0x80) {
      if ((c != '\n' && c != '\t') || escape_line_breaks) return pos;
      ++pos;
    } else {
      char32_t code = 0;
      const size_t length = DecodeUtf8(text, pos, &code);
      if (length == 0 || IsC1Control(code) || InvisibleCharacter(code)) return pos;
      pos += length;
    }
  }
  return text.size();
}

namespace {

// The size of EscapeControls(text), counted from `first` (FirstEscaped) on.
size_t EscapedSize(std::string_view text, bool escape_line_breaks, size_t first) {
  size_t size = first;
  for (size_t pos = first; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      const bool kept = (c >= 0x20 && c < 0x7F) || ((c == '\n' || c == '\t') && !escape_line_breaks);
      size += kept ? 1 : (c == '\n' || c == '\t') ? 2 : 4;  // \n, \x1b
      ++pos;
      continue;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, pos, &code);
    if (length == 0) {
      size += 4;  // \x9b
      ++pos;
    } else {
      size += IsC1Control(code) || InvisibleCharacter(code) ? (code <= 0xFFFF ? 6 : 10) : length;
      pos += length;
    }
  }
  return size;
}

}  // namespace

std::string EscapeControls(std::string_view text, bool escape_line_breaks) {
  const size_t first = FirstEscaped(text, escape_line_breaks);
  if (first == text.size()) return std::string(text);
  std::string out;
  // Made in one piece: a long text is not copied again as it grows.
  out.reserve(EscapedSize(text, escape_line_breaks, first));
  size_t copied = 0;  // text before this is in `out`
  for (size_t pos = first; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) {
      ++pos;
      continue;
    }
    size_t length = 1;
    if (c < 0x80) {
      if ((c == '\n' || c == '\t') && !escape_line_breaks) {
        ++pos;
        continue;
      }
      out.append(text.substr(copied, pos - copied));
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        AppendHexEscape(out, "\\x", c, 2);
      }
    } else {
      char32_t code = 0;
      length = DecodeUtf8(text, pos, &code);
      if (length == 0) {
        out.append(text.substr(copied, pos - copied));
        AppendHexEscape(out, "\\x", c, 2);
        length = 1;
      } else if (IsC1Control(code) || InvisibleCharacter(code)) {
        out.append(text.substr(copied, pos - copied));
        if (code <= 0xFFFF) {
          AppendHexEscape(out, "\\u", code, 4);
        } else {
          AppendHexEscape(out, "\\U", code, 8);
        }
      } else {
        pos += length;
        continue;
      }
    }
    pos += length;
    copied = pos;
  }
  // Most texts hold nothing to escape: they are copied in one go.
  out.append(text.substr(copied));
  return out;
}

size_t EditDistance(std::string_view a, std::string_view b, size_t most) {
  if (std::max(a.size(), b.size()) - std::min(a.size(), b.size()) > most) return most + 1;
  const auto same = [](char x, char y) { return LowerByte(x) == LowerByte(y); };
  // Three rows of the table: the one before the last, the last, the new one.
  std::vector<size_t> before(b.size() + 1), above(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) above[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, above);
    std::swap(above, row);
  }
  return std::min(above[b.size()], most + 1);
}

}  // namespace base
