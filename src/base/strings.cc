#include "base/strings.h"

#include <unistr.h>

#include <algorithm>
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

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  while (true) {
    size_t at = text.find(separator);
    pieces.emplace_back(text.substr(0, at));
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

std::string EscapeControls(std::string_view text, bool escape_line_breaks) {
  constexpr char kHex[] = "0123456789abcdef";
  auto is_control = [](unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xC2; };
  // Most texts hold nothing to escape: copy them in one go.
  size_t first = 0;
  while (first < text.size() && !is_control(static_cast<unsigned char>(text[first]))) ++first;
  std::string out(text.substr(0, first));
  if (first == text.size()) return out;
  out.reserve(text.size() + 16);
  for (size_t pos = first; pos < text.size(); ++pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c == 0xC2 && pos + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[pos + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += "\\u00";
        out += kHex[next >> 4];
        out += kHex[next & 0xF];
        ++pos;
        continue;
      }
    }
    const bool kept_line_break = (c == '\n' || c == '\t') && !escape_line_breaks;
    if (!is_control(c) || c == 0xC2 || kept_line_break) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace base
