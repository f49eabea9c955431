#include "base/secrets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "base/format.h"
#include "base/json_escape.h"
#include "base/scan.h"
#include "base/strings.h"

namespace base {
namespace {

// An invalid byte b of a secret or a text is the unit kByteUnit + b: it
// matches only itself.
constexpr char32_t kByteUnit = 0x110000;
// Secrets of fewer characters are masked only where they stand whole.
constexpr size_t kShortSecret = 4;

// The unit at text[pos] as written, and its length in bytes.
size_t RawUnit(std::string_view text, size_t pos, char32_t& unit) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) {
    unit = c;
    return 1;
  }
  const size_t length = DecodeUtf8(text, pos, &unit);
  if (length > 0) return length;
  unit = kByteUnit + c;
  return 1;
}

// The unit at text[pos] with a JSON escape decoded, and its length in bytes;
// a backslash that starts no escape is a unit of its own.
size_t EscapedUnit(std::string_view text, size_t pos, char32_t& unit) {
  if (text[pos] != '\\') return RawUnit(text, pos, unit);
  if (const size_t length = DecodeJsonEscape(text, pos, unit); length > 0) return length;
  unit = '\\';
  return 1;
}

// Masked runs this close together are one: the two bytes between them are
// masked too, so that no text of repeated short echoes (":a@:a@", a list of
// "a") grows more than six times over.
constexpr size_t kJoinedGap = 2;

// Runs of the text to mask, kept until no later match can touch them, then
// written out with the text between them.
class MaskSink {
 public:
  explicit MaskSink(std::string_view text) : text_(text) {}

  bool Match(size_t begin, size_t end) {
    if (begin >= end) return true;
    // Runs wholly after the new one stay; those it touches join it.
    auto after = runs_.end();
    while (after != runs_.begin() && std::prev(after)->first > end + kJoinedGap) --after;
    auto touched = after;
    while (touched != runs_.begin() && std::prev(touched)->second + kJoinedGap >= begin) --touched;
    for (auto it = touched; it != after; ++it) {
      begin = std::min(begin, it->first);
      end = std::max(end, it->second);
    }
    runs_.insert(runs_.erase(touched, after), {begin, end});
    found_ = true;
    return true;
  }
  bool Pending() const { return !runs_.empty(); }
  // No later match starts before `safe`.
  void Settled(size_t safe) {
    size_t done = 0;
    for (; done < runs_.size() && runs_[done].second + kJoinedGap < safe; ++done) {
      out_.append(text_.substr(copied_, runs_[done].first - copied_));
      out_ += kRedactionMask;
      copied_ = runs_[done].second;
    }
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(done));
  }
  std::string Result() {
    Settled(std::string_view::npos - kJoinedGap);
    if (!found_) return std::string(text_);
    out_.append(text_.substr(copied_));
    return std::move(out_);
  }

 private:
  std::string_view text_;
  std::string out_;
  size_t copied_ = 0;  // text before this is in `out_`
  std::vector<std::pair<size_t, size_t>> runs_;
  bool found_ = false;
};

// A decimal number as written: an optional sign, digits with an optional
// point ("12", "12.", ".5", "012"), an optional exponent; the parts are views
// of the text.
struct Decimal {
  bool negative = false;
  std::string_view whole, fraction;  // the digits before and after the point
  int64_t exponent = 0;              // as written, bounded far beyond any text's length
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ReadDecimal(std::string_view text, Decimal& out) {
  const size_t n = text.size();
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < n && IsDigit(text[i])) ++i;
    return text.substr(start, i - start);
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  out.whole = digits();
  if (i < n && text[i] == '.') {
    ++i;
    out.fraction = digits();
  }
  if (out.whole.empty() && out.fraction.empty()) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view written = digits();
    if (written.empty()) return false;
    constexpr int64_t kBound = int64_t{1} << 40;
    int64_t value = 0;
    for (char c : written) value = std::min(kBound, value * 10 + (c - '0'));
    out.exponent = negative ? -value : value;
  }
  return i == n;
}

// Whether two decimals have the same value, digit by digit: 0.12e2 is 12.0.
bool SameValue(const Decimal& a, const Decimal& b) {
  struct Digits {
    const Decimal& d;
    size_t first = 0, last = 0;  // the first and the last digit that is not 0
    bool zero = true;
    explicit Digits(const Decimal& decimal) : d(decimal) {
      const size_t count = d.whole.size() + d.fraction.size();
      for (size_t i = 0; i < count; ++i) {
        if (At(i) == '0') continue;
        if (zero) first = i;
        zero = false;
        last = i;
      }
    }
    char At(size_t i) const { return i < d.whole.size() ? d.whole[i] : d.fraction[i - d.whole.size()]; }
    // The power of ten of the first digit that is not 0.
    int64_t Power() const {
      return static_cast<int64_t>(d.whole.size()) - static_cast<int64_t>(first) - 1 + d.exponent;
    }
  };
  const Digits x(a), y(b);
  if (x.zero || y.zero) return x.zero && y.zero;  // -0 is 0
  if (a.negative != b.negative || x.Power() != y.Power() || x.last - x.first != y.last - y.first)
    return false;
  for (size_t i = 0; i <= x.last - x.first; ++i) {
    if (x.At(x.first + i) != y.At(y.first + i)) return false;
  }
  return true;
}

// The value a reader of JSON gives the number; NaN when it is not finite.
double NumberValue(std::string_view text) {
  const std::string buf(text);
  const double value = std::strtod(buf.c_str(), nullptr);
  return std::isfinite(value) ? value : std::nan("");
}

// Stops at the first match.
struct FindSink {
  bool found = false;
  bool Match(size_t, size_t) {
    found = true;
    return false;
  }
  bool Pending() const { return false; }
  void Settled(size_t) {}
};

// `text` with its "%XX" escapes decoded; a "%" that starts none stays.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Standard Base64 with padding, as HTTP's Basic scheme writes credentials.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) out += j <= n ? kAlphabet[group >> (18 - 6 * j) & 63] : '=';
  }
  return out;
}

}  // namespace

void Secrets::AddPattern(std::string_view text, size_t lead, size_t trail, bool whole_only) {
  Pattern pattern;
  for (size_t pos = 0; pos < text.size();) {
    char32_t unit = 0;
    pos += RawUnit(text, pos, unit);
    pattern.units.push_back(unit);
  }
  pattern.lead = lead;
  pattern.trail = trail;
  pattern.whole_only = whole_only;
  for (const Pattern& known : patterns_) {
    if (known.units == pattern.units && known.lead == lead && known.trail == trail) return;
  }
  const std::u32string& units = pattern.units;
  pattern.fail.assign(units.size(), 0);
  for (size_t i = 1, k = 0; i < units.size(); ++i) {
    while (k > 0 && units[i] != units[k]) k = pattern.fail[k - 1];
    if (units[i] == units[k]) ++k;
    pattern.fail[i] = static_cast<uint32_t>(k);
  }
  const auto first = static_cast<unsigned char>(text[0]);
  if (!starts_[first]) start_bytes_ += text[0];
  starts_[first] = true;
  if (text.size() == 1) {
    for (size_t second = 0; second < 256; ++second) pairs_.set(first * size_t{256} + second);
  } else {
    pairs_.set(first * size_t{256} + static_cast<unsigned char>(text[1]));
    pairs_.set(first * size_t{256} + '\\');
  }
  backslash_ = backslash_ || text.find('\\') != std::string_view::npos;
  longest_ = std::max(longest_, units.size());
  shortest_ = std::min(shortest_, units.size());
  patterns_.push_back(std::move(pattern));
}

void Secrets::Add(std::string_view value) {
  if (value.empty()) return;
  size_t characters = 0;
  for (size_t pos = 0; pos < value.size() && characters < kShortSecret; ++characters) {
    char32_t unit = 0;
    pos += RawUnit(value, pos, unit);
  }
  AddPattern(value, 0, 0, characters < kShortSecret);
  if (Decimal decimal;
      ReadDecimal(value, decimal) && std::find(numbers_.begin(), numbers_.end(), value) == numbers_.end()) {
    numbers_.emplace_back(value);
    number_values_.push_back(NumberValue(value));
  }
  // Any character may be escaped.
  if (!starts_[static_cast<unsigned char>('\\')]) start_bytes_ += '\\';
  starts_[static_cast<unsigned char>('\\')] = true;
}

void Secrets::AddUrlPassword(std::string_view url) {
  const std::string password = UrlPassword(url);
  if (password.empty()) return;
  const std::string decoded = PercentDecoded(password);
  // The HTTP library sends the userinfo as "Authorization: Basic" and the
  // Base64 of "user:password", decoded: a service may echo that spelling too.
  const std::string_view rest = url.substr(url.find("://") + 3);
  const std::string_view user = rest.substr(0, rest.find(':'));
  Add(Base64(PercentDecoded(user) + ":" + decoded));
  // As a quoted URL shows it in an error ("Pa\\ss" for "Pa\ss").
  const std::string quoted = Quote(password);
  for (std::string_view spelling : {std::string_view(password), std::string_view(decoded),
                                    std::string_view(quoted).substr(1, quoted.size() - 2)}) {
    Add(spelling);
    // In the userinfo it stands whole, however short.
    std::string userinfo = ":";
    userinfo += spelling;
    userinfo += '@';
    AddPattern(userinfo, 1, 1, false);
  }
}

size_t Secrets::NextStart(std::string_view text, size_t pos) const {
  const size_t n = text.size();
  // A first byte that no second byte follows as in a pattern is passed over
  // too, unless it starts an escape.
  auto start = [&](size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    return starts_[c] && (c == '\\' || at + 1 == n ||
                          pairs_.test(c * size_t{256} + static_cast<unsigned char>(text[at + 1])));
  };
  // Most cells are shorter than a block of the vector search: a table
  // lookup a byte is cheaper for them (with the length test of Within, a
  // 43 MB list shows about a tenth faster in either form).
  constexpr size_t kShortText = 16;
  if (n - pos < kShortText) {
    while (pos < n && !start(pos)) ++pos;
    return pos;
  }
  for (pos = FindAnyByte(text, pos, start_bytes_); pos < n; pos = FindAnyByte(text, pos + 1, start_bytes_)) {
    if (start(pos)) return pos;
  }
  return n;
}

// Reads `text` once, unit by unit, with every pattern's state of a
// Knuth-Morris-Pratt match; while no pattern is part-way, it skips to the
// next byte a match may start with, so text without one costs one pass of
// a table lookup. Tells `sink` the masked part of each match.
template <typename Sink>
void Secrets::Scan(std::string_view text, bool decode_escapes, Sink& sink) const {
  const size_t n = text.size();
  // On the stack for the usual few secrets: a table masks every cell.
  constexpr size_t kInlinePatterns = 16, kInlineUnits = 256;
  uint32_t inline_state[kInlinePatterns];
  size_t inline_starts[kInlineUnits];
  std::vector<uint32_t> heap_state;
  std::vector<size_t> heap_starts;
  uint32_t* state = nullptr;
  size_t* starts = nullptr;  // where each of the last longest_ units starts, by unit number
  size_t unit_number = 0;
  bool idle = true;  // no pattern part-way
  size_t pos = 0;
  while (pos < n) {
    if (idle) {
      pos = NextStart(text, pos);
      if (pos == n) break;
      if (!state) {
        if (patterns_.size() > kInlinePatterns) heap_state.resize(patterns_.size());
        if (longest_ > kInlineUnits) heap_starts.resize(longest_);
        state = heap_state.empty() ? inline_state : heap_state.data();
        starts = heap_starts.empty() ? inline_starts : heap_starts.data();
        std::fill(state, state + patterns_.size(), 0);
      }
    }
    char32_t unit = 0;
    const size_t end = pos + (decode_escapes ? EscapedUnit(text, pos, unit) : RawUnit(text, pos, unit));
    starts[unit_number % longest_] = pos;
    idle = true;
    for (size_t k = 0; k < patterns_.size(); ++k) {
      const Pattern& pattern = patterns_[k];
      size_t s = state[k];
      while (s > 0 && pattern.units[s] != unit) s = pattern.fail[s - 1];
      if (pattern.units[s] == unit) ++s;
      if (s == pattern.units.size()) {
        const size_t first = unit_number + 1 - s;
        const size_t match_begin = starts[first % longest_];
        const bool whole =
            (match_begin == 0 || text[match_begin - 1] == '"') && (end == n || text[end] == '"');
        if (!pattern.whole_only || whole) {
          const size_t begin = starts[(first + pattern.lead) % longest_];
          const size_t masked_end =
              pattern.trail ? starts[(unit_number + 1 - pattern.trail) % longest_] : end;
          if (!sink.Match(begin, masked_end)) return;
        }
        s = pattern.fail[s - 1];
      }
      state[k] = static_cast<uint32_t>(s);
      idle = idle && s == 0;
    }
    ++unit_number;
    pos = end;
    if (sink.Pending()) {
      // The earliest start of a match still part-way.
      size_t safe = end;
      for (size_t k = 0; k < patterns_.size(); ++k) {
        if (state[k] > 0) safe = std::min(safe, starts[(unit_number - state[k]) % longest_]);
      }
      sink.Settled(safe);
    }
  }
}

// Text that is no JSON (a table cell, a decoded message) may hold a secret as
// written right after a backslash (C:\nSecret) that the JSON reading
// takes for an escape, and a secret may hold a backslash of its own.
bool Secrets::ReadAsWrittenToo(std::string_view text) const {
  return backslash_ || text.find('\\') != std::string_view::npos;
}

std::string Secrets::MaskPass(std::string_view text, bool decode_escapes) const {
  MaskSink sink(text);
  Scan(text, decode_escapes, sink);
  return sink.Result();
}

bool Secrets::Within(std::string_view text) const {
  // Most texts hold no place a match may start at: one quick pass.
  if (text.size() < shortest_ || NextStart(text, 0) == text.size()) return false;
  FindSink sink;
  Scan(text, true, sink);
  if (!sink.found && ReadAsWrittenToo(text)) Scan(text, false, sink);
  return sink.found;
}

bool Secrets::NumberMatches(std::string_view token) const {
  Decimal number;
  if (numbers_.empty() || !ReadDecimal(token, number)) return false;
  const double value = NumberValue(token);
  for (size_t i = 0; i < numbers_.size(); ++i) {
    // Equal doubles too: a table shows the value as a reader takes it.
    if (value == number_values_[i]) return true;
    Decimal secret;
    ReadDecimal(numbers_[i], secret);
    if (SameValue(number, secret)) return true;
  }
  return false;
}

bool Secrets::NumberShowsSecret(std::string_view token) const {
  if (numbers_.empty()) return false;
  if (NumberMatches(token)) return true;
  // Its negative: an echo with the other sign shows the same digits.
  std::string other(token);
  if (other.starts_with('-')) {
    other.erase(0, 1);
  } else {
    other.insert(0, 1, '-');
  }
  return NumberMatches(other);
}

std::string Secrets::Mask(std::string_view text) const {
  if (text.size() < shortest_ || NextStart(text, 0) == text.size()) return std::string(text);
  std::string masked = MaskPass(text, true);
  if (ReadAsWrittenToo(text)) masked = MaskPass(masked, false);
  return masked;
}

std::string UrlPassword(std::string_view url) {
  size_t start = url.find("://");
  if (start == std::string_view::npos) return "";
  std::string_view rest = url.substr(start + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  // A "/", "?" or "#" in a password ends the authority early, leaving a port
  // that is no number: the userinfo then ends at the last "@" of all.
  if (size_t colon = authority.find(':');
      at == std::string_view::npos && colon != std::string_view::npos && !authority.starts_with('[')) {
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) at = rest.rfind('@');
  }
  if (at == std::string_view::npos) return "";
  std::string_view userinfo = rest.substr(0, at);
  size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos ||
      userinfo.substr(0, colon).find_first_of("/?#") != std::string_view::npos)
    return "";
  return std::string(userinfo.substr(colon + 1));
}

std::string MaskUrlPassword(std::string_view text, std::string_view url) {
  Secrets secrets;
  secrets.AddUrlPassword(url);
  return secrets.Mask(text);
}

}  // namespace base
