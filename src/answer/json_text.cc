/*
 * Checks a JSON text in one pass, then answers questions about it by byte position without
 * building a tree. Check walks the text with a stack of open containers and finds the root. When
 * ends are kept, it also records where each container of 64 bytes or more opens and closes. End,
 * First, Next and ValueOf step from value to value, using that record or reading a container
 * through; they index the text without bounds checks and rely on it having passed Check.
 * SortedMembers and KeptKeys resolve repeated keys, keeping the last.
 */
#include "answer/json_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/json_escape.h"
#include "base/scan.h"
#include "base/strings.h"

namespace answer {
namespace {

using base::DecodeJsonEscape;
using base::DecodeUtf8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The position after the string that opens at s[pos], or npos when it is
// not well formed.
size_t ScanString(std::string_view s, size_t pos) {
  // `pos` is the opening quote, so the scan starts after it; a text that ends before a closing
  // quote gives npos.
  const size_t n = s.size();
  ++pos;
  while (pos < n) {
    pos = base::PlainStringRunEnd(s, pos);
    if (pos >= n) break;
    auto c = static_cast<unsigned char>(s[pos]);
    if (c == '"') return pos + 1;
    if (c >= 0x20 && c < 0x80 && c != '\\') {
      ++pos;
      continue;
    }
    // A raw control byte, such as a tab or newline, may appear in a JSON string only when escaped.
    if (c < 0x20) return JsonText::kNpos;
    if (c >= 0x80) {
      size_t len = DecodeUtf8(s, pos);
      if (len == 0) return JsonText::kNpos;
      pos += len;
      continue;
    }
    // An escape; a surrogate stands only in a pair.
    char32_t unit = 0;
    const size_t length = DecodeJsonEscape(s, pos, unit);
    if (length == 0 || (length == 6 && unit >= 0xD800 && unit <= 0xDFFF)) return JsonText::kNpos;
    pos += length;
  }
  return JsonText::kNpos;
}

// The position after a string of a checked text that opens at s[pos]: its
// closing quote is the first one that no backslash escapes. `escaped` tells
// whether the string holds an escape.
size_t CheckedStringEnd(std::string_view s, size_t pos, bool& escaped) {
  // Most strings hold no backslash: the first quote ends them.
  size_t at = base::QuoteOrBackslash(s, pos + 1);
  // A checked text always has a closing quote ahead, so `at` stays inside it; with no backslash
  // before it, that quote ends the string.
  escaped = s[at] == '\\';
  if (!escaped) return at + 1;
  for (;;) {
    const size_t quote = s.find('"', at);
    size_t slashes = 0;
    while (s[quote - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return quote + 1;
    at = quote + 1;
  }
}

// The position after the number that starts at s[pos], or npos.
size_t ScanNumber(std::string_view s, size_t pos) {
  const size_t n = s.size();
  // An optional minus, then digits. A leading 0 stands alone, so for 012 the scan stops after the
  // 0, and Check fails on the 1 where a comma was expected.
  if (s[pos] == '-') ++pos;
  if (pos >= n || !IsDigit(s[pos])) return JsonText::kNpos;
  if (s[pos] == '0') {
    ++pos;
  } else {
    while (pos < n && IsDigit(s[pos])) ++pos;
  }
  if (pos < n && s[pos] == '.') {
    ++pos;
    // A fraction or an exponent needs at least one digit, so 1. and 1e+ give npos.
    if (pos >= n || !IsDigit(s[pos])) return JsonText::kNpos;
    while (pos < n && IsDigit(s[pos])) ++pos;
  }
  if (pos < n && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < n && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (pos >= n || !IsDigit(s[pos])) return JsonText::kNpos;
    while (pos < n && IsDigit(s[pos])) ++pos;
  }
  return pos;
}

// Encodes a code point as UTF-8 in one to four bytes: U+00E9 becomes 0xC3 0xA9, from 0xC0 | (0xE9
// >> 6) and 0x80 | (0xE9 & 0x3F).
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool JsonNumberFinite(std::string_view token) {
  bool integer = token.find_first_of(".eE") == std::string_view::npos;
  // Integers of up to 18 digits always fit; longer ones may become doubles.
  if (integer && token.size() <= 19) return true;
  // strtod needs a terminated string, hence the copy; a value out of range, such as 1e400, reads
  // as infinity and is refused.
  std::string buf(token);
  return std::isfinite(std::strtod(buf.c_str(), nullptr));
}

// Check runs once here. The readers index the text without bounds checks, so they are meant only
// for a text that is Valid.
JsonText::JsonText(std::string_view text) : text_(text) { valid_ = Check(); }

JsonText::JsonText(std::string_view text, bool keep_ends) : text_(text), keep_ends_(keep_ends) {
  valid_ = Check();
}

size_t JsonText::SkipSpace(size_t pos) const {
  while (pos < text_.size() && IsSpace(text_[pos])) ++pos;
  return pos;
}

// One pass without recursion: the nesting depth is bounded by the text alone.
bool JsonText::Check() {
  const std::string_view s = text_;
  const size_t n = s.size();
  // Positions are stored as uint32_t, so a text of UINT32_MAX bytes or more is refused.
  if (n >= UINT32_MAX) return false;
  size_t pos = 0;
  // A leading 0xEF must begin a whole byte order mark EF BB BF, which is skipped; any other start
  // with that byte fails.
  if (n > 0 && static_cast<unsigned char>(s[0]) == 0xEF) {
    if (n < 3 || static_cast<unsigned char>(s[1]) != 0xBB || static_cast<unsigned char>(s[2]) != 0xBF)
      return false;
    pos = 3;
  }
  // Of those not closed yet: their indexes into containers_, or without the
  // index where they open.
  std::vector<uint32_t> open;
  // The byte position of the innermost open container's bracket, read through the index when ends
  // are kept.
  auto opener = [&] { return keep_ends_ ? containers_[open.back()].open : open.back(); };
  enum class Expect { Value, Key, AfterValue } state = Expect::Value;
  auto close = [&] {
    if (keep_ends_) {
      Container& container = containers_[open.back()];
      // A short one is read through when its end is asked for; whatever it
      // held was shorter still and is gone already, so it is the last.
      if (pos - container.open < kReadThrough) {
        containers_.pop_back();
      } else {
        // `pos` is the closing bracket itself; End adds one to step past it.
        container.close = static_cast<uint32_t>(pos);
      }
    }
    open.pop_back();
    ++pos;
    state = Expect::AfterValue;
  };
  pos = SkipSpace(pos);
  root_ = pos;
  for (;;) {
    pos = SkipSpace(pos);
    if (state == Expect::AfterValue) {
      // The decoder takes a NUL byte for the end of its input.
      if (open.empty()) return pos == n || s[pos] == '\0';
      if (pos >= n) return false;
      const char container = s[opener()];
      const char c = s[pos];
      if (c == ',') {
        ++pos;
        // After a comma, an object expects a key. A trailing comma, as in [1,], leaves the ] to
        // the value switch, which refuses it.
        state = container == '{' ? Expect::Key : Expect::Value;
      } else if ((c == '}' && container == '{') || (c == ']' && container == '[')) {
        close();
      } else {
        // A closing bracket of the other kind, as in [1}, fails, and so does any other byte.
        return false;
      }
      continue;
    }
    if (pos >= n) return false;
    if (state == Expect::Key) {
      // Keys must be strings followed by a colon, scanned by the same rules as string values.
      if (s[pos] != '"') return false;
      pos = ScanString(s, pos);
      if (pos == kNpos) return false;
      pos = SkipSpace(pos);
      if (pos >= n || s[pos] != ':') return false;
      ++pos;
      state = Expect::Value;
      continue;
    }
    const char c = s[pos];
    switch (c) {
      case '{':
      case '[': {
        // Looks past the bracket for an immediate close, so an empty container takes neither a
        // stack slot nor an index entry.
        size_t inside = SkipSpace(pos + 1);
        if (inside < n && s[inside] == (c == '{' ? '}' : ']')) {
          // Empty: End() finds its end without the index.
          pos = inside + 1;
          state = Expect::AfterValue;
          continue;
        }
        if (open.size() == kMaxDepth) {
          too_deep_ = true;
          return false;
        }
        if (keep_ends_) {
          open.push_back(static_cast<uint32_t>(containers_.size()));
          containers_.push_back({static_cast<uint32_t>(pos), 0});
        } else {
          open.push_back(static_cast<uint32_t>(pos));
        }
        pos = inside;
        state = c == '{' ? Expect::Key : Expect::Value;
        continue;
      }
      case '"':
        pos = ScanString(s, pos);
        break;
      case 't':
        // Literals must be spelled whole; near the text's end substr is shorter and fails the
        // comparison.
        pos = s.substr(pos, 4) == "true" ? pos + 4 : kNpos;
        break;
      case 'f':
        pos = s.substr(pos, 5) == "false" ? pos + 5 : kNpos;
        break;
      case 'n':
        pos = s.substr(pos, 4) == "null" ? pos + 4 : kNpos;
        break;
      default:
        if (c == '-' || IsDigit(c)) {
          size_t start = pos;
          pos = ScanNumber(s, pos);
          // A well-formed number that would overflow a double is refused as well.
          if (pos != kNpos && !JsonNumberFinite(s.substr(start, pos - start))) pos = kNpos;
        } else {
          pos = kNpos;
        }
    }
    if (pos == kNpos) return false;
    state = Expect::AfterValue;
  }
}

JsonText::Kind JsonText::KindAt(size_t pos) const {
  // Classifies by the first byte alone; in a checked text, any other first byte is a minus or a
  // digit.
  switch (text_[pos]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
      return Kind::True;
    case 'f':
      return Kind::False;
    case 'n':
      return Kind::Null;
    default:
      return Kind::Number;
  }
}

size_t JsonText::End(size_t pos) const {
  switch (text_[pos]) {
    case '{':
    case '[': {
      size_t inside = SkipSpace(pos + 1);
      // An empty container was never indexed, so it is found by its next non-space byte, as Check
      // found it.
      if (text_[inside] == (text_[pos] == '{' ? '}' : ']')) return inside + 1;
      if (!keep_ends_) return EndReadThrough(pos);
      auto before = [](const Container& c, size_t at) { return c.open < at; };
      // Binary search over containers_, which stays sorted by opening position because containers
      // are appended as they open. No entry at `pos` means the container was shorter than
      // kReadThrough.
      const auto found = std::lower_bound(containers_.begin(), containers_.end(), pos, before);
      if (found == containers_.end() || found->open != pos) return EndReadThrough(pos);  // a short one
      return found->close + 1;
    }
    case '"': {
      bool escaped = false;
      return CheckedStringEnd(text_, pos, escaped);
    }
    case 't':
    case 'n':
      return pos + 4;
    case 'f':
      return pos + 5;
    default:
      return ScanNumber(text_, pos);
  }
}

size_t JsonText::EndReadThrough(size_t pos) const {
  // Counts brackets from the opening one, which makes the depth 1, and jumps over strings so that
  // a bracket inside one, as in ["]"], is not counted.
  size_t depth = 0;
  for (size_t at = pos;;) {
    const char c = text_[at];
    if (c == '"') {
      bool escaped = false;
      at = CheckedStringEnd(text_, at, escaped);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return at + 1;
    }
    ++at;
  }
}

size_t JsonText::End(size_t pos, bool& escaped) const {
  escaped = false;
  return text_[pos] == '"' ? StringEnd(pos, escaped) : End(pos);
}

size_t JsonText::First(size_t pos) const {
  // `pos` is the opening bracket: npos for an empty container, otherwise the first non-space byte
  // inside it.
  size_t next = SkipSpace(pos + 1);
  char c = text_[next];
  return c == '}' || c == ']' ? kNpos : next;
}

size_t JsonText::Next(size_t end) const {
  size_t pos = SkipSpace(end);
  // `end` is just past a value; a comma after the spaces means another element or key follows.
  if (text_[pos] != ',') return kNpos;
  return SkipSpace(pos + 1);
}

size_t JsonText::ValueOf(size_t key) const { return SkipSpace(SkipSpace(End(key)) + 1); }

size_t JsonText::ValueOf(size_t key, std::string_view& raw_key, bool& escaped) const {
  const size_t end = CheckedStringEnd(text_, key, escaped);
  // Cuts off both quotes: for "id", end is key + 4, and the view is the two bytes between them.
  raw_key = text_.substr(key + 1, end - key - 2);
  return SkipSpace(SkipSpace(end) + 1);
}

size_t JsonText::StringEnd(size_t pos, bool& escaped) const { return CheckedStringEnd(text_, pos, escaped); }

std::string_view JsonText::Raw(size_t pos) const { return text_.substr(pos + 1, End(pos) - pos - 2); }

std::string_view JsonText::Decode(size_t pos, std::string& out) const { return Unescape(Raw(pos), out); }

std::string_view JsonText::Unescape(std::string_view raw, std::string& out) {
  size_t slash = raw.find('\\');
  // Without a backslash, a view of the text itself comes back and `out` is untouched. Otherwise
  // the result views `out` and is valid only until `out` changes.
  if (slash == std::string_view::npos) return raw;
  out.assign(raw.substr(0, slash));
  for (size_t i = slash; i < raw.size();) {
    if (raw[i] != '\\') {
      size_t next = raw.find('\\', i);
      if (next == std::string_view::npos) next = raw.size();
      out.append(raw.substr(i, next - i));
      i = next;
      continue;
    }
    // A backslash that starts no escape (never in a checked text) stays.
    char32_t unit = '\\';
    const size_t length = DecodeJsonEscape(raw, i, unit);
    AppendUtf8(out, unit);
    i += length > 0 ? length : 1;
  }
  return out;
}

std::string_view JsonText::Token(size_t pos) const { return text_.substr(pos, End(pos) - pos); }

int JsonText::Compare(size_t a, size_t b) const {
  std::string_view ra = Raw(a), rb = Raw(b);
  // When neither string holds a backslash, its raw bytes are its decoded text, so nothing is
  // copied.
  if (ra.find('\\') == std::string_view::npos && rb.find('\\') == std::string_view::npos)
    return ra.compare(rb);
  std::string da, db;
  return Decode(a, da).compare(Decode(b, db));
}

std::vector<JsonText::Member> JsonText::SortedMembers(size_t pos) const {
  std::vector<Member> members;
  for (size_t key = First(pos); key != kNpos;) {
    size_t value = ValueOf(key);
    members.push_back({static_cast<uint32_t>(key), static_cast<uint32_t>(value)});
    key = Next(End(value));
  }
  // The stable sort keeps equal keys in text order, so the last of each run is the last in the
  // text: {"a":1,"b":2,"a":3} sorts to a:1, a:3, b:2 and keeps a:3, b:2.
  std::stable_sort(members.begin(), members.end(),
                   [&](const Member& a, const Member& b) { return Compare(a.key, b.key) < 0; });
  // Of equal keys the last in the text stays, as when a map is filled in order.
  size_t kept = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && Compare(members[i].key, members[i + 1].key) == 0) continue;
    members[kept++] = members[i];
  }
  members.resize(kept);
  return members;
}

std::vector<uint32_t> JsonText::KeptKeys(size_t pos, size_t& members) const {
  // Counted first: a vector that doubles would hold up to three times as much.
  members = 0;
  for (size_t key = First(pos); key != kNpos; key = Next(End(ValueOf(key)))) ++members;
  std::vector<uint32_t> keys;
  keys.reserve(members);
  for (size_t key = First(pos); key != kNpos; key = Next(End(ValueOf(key)))) {
    keys.push_back(static_cast<uint32_t>(key));
  }
  // Equal keys in the order they stand, without the buffer of a stable sort.
  std::sort(keys.begin(), keys.end(), [&](uint32_t a, uint32_t b) {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  size_t kept = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Keeps a key only when the next one differs, which is the last of each run of equal keys.
    if (i + 1 < keys.size() && Compare(keys[i], keys[i + 1]) == 0) continue;
    keys[kept++] = keys[i];
  }
  keys.resize(kept);
  keys.shrink_to_fit();
  // Back in text order. Sorted positions also let a caller binary_search a key's position, as
  // JsonWriter does.
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace answer
