#include "base/format.h"

#include <unictype.h>
#include <unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace base {
namespace {

struct TextVisitor {
  std::string operator()(const std::string& s) const { return s; }
  std::string operator()(std::int64_t i) const { return std::to_string(i); }
  std::string operator()(double d) const { return FormatFloat(d); }
  std::string operator()(bool b) const { return b ? "true" : "false"; }
  std::string operator()(const Error& e) const { return e ? e.Message() : "<nil>"; }
  std::string operator()(const std::vector<std::string>& l) const {
    std::string out = "[";
    for (size_t i = 0; i < l.size(); ++i) {
      if (i) out += ' ';
      out += l[i];
    }
    return out + "]";
  }
};

const char* TypeName(const Arg& a) {
  switch (a.Get().index()) {
    case 0:
      return "string";
    case 1:
      return "int";
    case 2:
      return "float64";
    case 3:
      return "bool";
    case 4:
      return "*errors.errorString";
    default:
      return "[]string";
  }
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t Utf8Len(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  if (n == 2 && c < 0xC2) return 0;  // overlong
  if (n == 3) {
    auto c1 = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;  // overlong, surrogate
  }
  if (n == 4) {
    auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return 0;
  }
  return n;
}

// Letters, marks, numbers, punctuation and symbols stand in a quoted text as
// they are; any other character outside ASCII is escaped.
bool IsPrintable(ucs4_t uc) {
  static const uc_general_category_t kPrintable = uc_general_category_or(
      uc_general_category_or(UC_CATEGORY_L, UC_CATEGORY_M),
      uc_general_category_or(uc_general_category_or(UC_CATEGORY_N, UC_CATEGORY_P), UC_CATEGORY_S));
  return uc_is_general_category(uc, kPrintable);
}

}  // namespace

std::string Arg::Text() const { return std::visit(TextVisitor{}, v_); }

std::string Quote(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t n = Utf8Len(text, i);
    if (n == 0) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
      continue;
    }
    if (n > 1) {
      ucs4_t uc = 0;
      u8_mbtouc(&uc, reinterpret_cast<const uint8_t*>(text.data() + i), n);
      if (IsPrintable(uc)) {
        out.append(text.substr(i, n));
      } else {
        // \u and four or \U and eight lower-case hex digits.
        out += uc < 0x10000 ? "\\u" : "\\U";
        for (int shift = uc < 0x10000 ? 12 : 28; shift >= 0; shift -= 4) out += hex[uc >> shift & 15];
      }
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

std::string FormatFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Shortest round-trip digits, then Go's %v layout decision.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);  // like -1.2345e+06
  bool neg = sci[0] == '-';
  if (neg) sci.erase(0, 1);
  size_t epos = sci.find('e');
  std::string digits = sci.substr(0, epos);
  int exp = std::stoi(sci.substr(epos + 1));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    int a = std::abs(exp);
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exp) + 1);
    out += '.';
    out += digits.substr(static_cast<size_t>(exp) + 1);
  }
  return out;
}

std::string Sprintf(std::string_view format, const Args& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[++i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const Arg& a = args[next++];
    switch (verb) {
      case 's':
      case 'v':
      case 'd':
        out += a.Text();
        break;
      case 'q':
        out += Quote(a.Text());
        break;
      default:
        out += "%!";
        out += verb;
        out += '(';
        out += TypeName(a);
        out += '=';
        out += a.Text();
        out += ')';
    }
  }
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += TypeName(args[k]);
      out += '=';
      out += args[k].Text();
    }
    out += ')';
  }
  return out;
}

std::string FillTemplate(std::string_view tmpl, const Values& values) {
  std::string out;
  size_t i = 0;
  while (i < tmpl.size()) {
    size_t open = tmpl.find("{{.", i);
    if (open == std::string_view::npos) break;
    size_t close = tmpl.find("}}", open + 3);
    if (close == std::string_view::npos) break;
    out.append(tmpl.substr(i, open - i));
    std::string_view name = tmpl.substr(open + 3, close - open - 3);
    auto it = values.find(name);
    out += it == values.end() ? std::string("<no value>") : it->second.Text();
    i = close + 2;
  }
  out.append(tmpl.substr(i));
  return out;
}

}  // namespace base
