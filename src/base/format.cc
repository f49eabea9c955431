/*
 * Turns typed arguments into text in the notation of Go's fmt package. Arg::Text renders each
 * value. Sprintf fills %s, %v, %d and %q verbs from a list of arguments and reports bad verbs and
 * missing or extra arguments inside the text. FillTemplate replaces {{.name}} fields from a map.
 */
#include "base/format.h"

#include <unictype.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/strings.h"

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

// Names an argument's type for a bad-verb or EXTRA note, chosen by which alternative the value
// holds; any index past 4 reads as []string.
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
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    char32_t uc = 0;
    // A length of 0 is taken as a byte that starts no valid character, and that byte alone is
    // escaped as \x with two hex digits.
    size_t n = DecodeUtf8(text, i, &uc);
    if (n == 0) {
      AppendHexEscape(out, "\\x", c, 2);
      ++i;
      continue;
    }
    if (n > 1) {
      if (IsPrintable(uc)) {
        out.append(text.substr(i, n));
      } else if (uc < 0x10000) {
        AppendHexEscape(out, "\\u", uc, 4);
      } else {
        AppendHexEscape(out, "\\U", uc, 8);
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
        // Other control bytes and DEL become \x escapes, so 0x7f gives \x7f.
        if (c < 0x20 || c == 0x7f) {
          AppendHexEscape(out, "\\x", c, 2);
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
  // Exponents below -4, or 6 and above, use scientific form: 1234567 has digits 1234567 and exp 6,
  // giving 1.234567e+06, and a one-digit exponent gets a leading 0.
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
  // Otherwise the number is written fixed. 0.00012 (exp -4, digits 12) gives "0." and three zeros,
  // then 12. 1500 (exp 3, digits 15) is padded with two zeros. 12.5 (exp 1, digits 125) is split
  // after two digits.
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
    // A lone % at the end prints %!(NOVERB) and stops.
    if (i + 1 >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[++i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    // Each verb but %% takes the next argument; when none is left, %!v(MISSING) is printed and the
    // format goes on.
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
      // Any other verb still uses up its argument, printed as %!x(int=5).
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
  // Unused arguments are listed at the end: two extra ints 1 and 2 give %!(EXTRA int=1, int=2).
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

// An opening {{. with no closing }} ends the search, so the rest of the template is copied as it
// is; a missing name gives <no value>.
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
