#include "terminal/width.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <unistr.h>
#include <uniwidth.h>

#include <cctype>
#include <string>

#include "base/scan.h"
#include "base/strings.h"

namespace terminal {
namespace {

bool& AmbiguousWide() {
  static bool wide = false;
  return wide;
}

// libunistring counts ambiguous characters as wide only for a CJK encoding.
const char* WidthEncoding() { return AmbiguousWide() ? "EUC-JP" : "UTF-8"; }

// Decodes the code point at text[pos]; returns its length, or 0 for an
// invalid or incomplete sequence (which the callers count as one byte).
size_t Decode(std::string_view text, size_t pos, ucs4_t& uc) {
  char32_t code_point = 0;
  size_t n = base::DecodeUtf8(text, pos, &code_point);
  uc = code_point;
  return n;
}

}  // namespace

void InitWidth(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang) {
  std::string locale;
  for (std::string_view value : {lc_all, lc_ctype, lang}) {
    if (!value.empty()) {
      locale = value;
      break;
    }
  }
  const std::string language = base::Lower(locale.substr(0, locale.find_first_of("_.@-")));
  AmbiguousWide() = language == "ja" || language == "zh" || language == "ko";
}

bool AmbiguousIsWide() { return AmbiguousWide(); }

int DisplayWidth(std::string_view text) {
  const char* encoding = WidthEncoding();
  // Printable ASCII, the common case, a column a byte.
  size_t pos = base::PlainAsciiPrefix(text, false);
  int width = static_cast<int>(pos);
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, the common case
      ++width;
      ++pos;
      continue;
    }
    ucs4_t uc = 0;
    size_t n = Decode(text, pos, uc);
    if (n == 0) {
      ++width;
      ++pos;
      continue;
    }
    pos += n;
    if (uc == 0) continue;
    int w = uc_width(uc, encoding);
    width += w < 0 ? 1 : w;  // control characters take one column
  }
  return width;
}

int CharCount(std::string_view text) {
  int count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) {
    ucs4_t uc = 0;
    size_t n = Decode(text, pos, uc);
    pos += n == 0 ? 1 : n;
  }
  return count;
}

int OutputColumns(std::string_view columns_setting) {
  const std::string columns(columns_setting);
  if (!columns.empty() && columns.size() <= 9 &&
      columns.find_first_not_of("0123456789") == std::string::npos) {
    if (const int n = std::stoi(columns); n > 0) return n;
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

}  // namespace terminal
