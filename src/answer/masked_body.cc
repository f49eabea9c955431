#include "answer/masked_body.h"

#include <string>
#include <vector>

#include "answer/json_text.h"
#include "answer/key_members.h"
#include "base/strings.h"

namespace answer {
namespace {

using base::kRedactionMask;
using Sink = std::function<void(std::string_view piece)>;

constexpr std::string_view kQuotedMask = "\"[PRIVATE DATA HIDDEN]\"";
static_assert(kQuotedMask.substr(1, kQuotedMask.size() - 2) == kRedactionMask);

// What is shown, passed on in pieces of about kPiece bytes; a larger text
// goes on by itself, unchanged texts as views of the body.
class Pieces {
 public:
  static constexpr size_t kPiece = size_t{64} << 10;

  explicit Pieces(const Sink& write) : write_(write) {}

  void Put(std::string_view text) {
    if (text.size() >= kPiece) {
      Flush();
      write_(text);
      return;
    }
    buffer_ += text;
    if (buffer_.size() >= kPiece) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    write_(buffer_);
    buffer_.clear();
  }

 private:
  const Sink& write_;
  std::string buffer_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ---- Text that is no JSON.

// The end of the string whose text starts at `start`, after an opening
// quote; `closed` tells whether it found its closing quote.
size_t StringEnd(std::string_view text, size_t start, bool& closed) {
  for (size_t k = start; k < text.size(); ++k) {
    if (text[k] == '\\') {
      ++k;
    } else if (text[k] == '"') {
      closed = true;
      return k + 1;
    }
  }
  closed = false;
  return text.size();
}

// The end of the JSON-like value starting at `p`; `closed` tells whether a
// string found its closing quote.
size_t ValueEnd(std::string_view text, size_t p, bool& closed) {
  size_t n = text.size();
  closed = false;
  if (text[p] == '"') return StringEnd(text, p + 1, closed);
  if (text[p] == '{' || text[p] == '[') {
    int depth = 0;
    for (size_t k = p; k < n; ++k) {
      char c = text[k];
      if (c == '"') {
        bool ignored;
        k = StringEnd(text, k + 1, ignored) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return k + 1;
      }
    }
    return n;
  }
  size_t k = p;
  while (k < n && !IsBlank(text[k]) && text[k] != ',' && text[k] != '}' && text[k] != ']') ++k;
  return k;
}

// A key's text with its escapes decoded, as far as deciding on it needs:
// an escape for a character outside ASCII is neither letter nor digit.
std::string DecodeKey(std::string_view content) {
  std::string out;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\\' || i + 1 == content.size()) {
      out += content[i];
      continue;
    }
    char e = content[++i];
    if (e == 'u') {
      unsigned code = 0;
      size_t d = 1;
      for (; d <= 4 && i + d < content.size() && base::HexDigitValue(content[i + d]) >= 0; ++d) {
        code = code * 16 + static_cast<unsigned>(base::HexDigitValue(content[i + d]));
      }
      if (d == 5) {
        out += code < 0x80 ? static_cast<char>(code) : '\x01';
        i += 4;
        continue;
      }
    }
    out += e;
  }
  return out;
}

// The value after every key member and its colon masked into `out`; false
// (and `out` untouched) when there is none. A broken body may not split
// into tokens as written, so every closing quote may also open a key, and
// so may the mask's own closing quote; a key that the tokens hide then
// still ends a string whose name holds it, and is found in that one.
bool MaskKeysInText(std::string_view text, std::string& out) {
  const size_t n = text.size();
  size_t copied = 0;              // text before this is in `out`
  size_t start = text.find('"');  // where the text of a string may start
  if (start == std::string_view::npos) return false;
  ++start;
  while (true) {
    bool closed = false;
    const size_t end = StringEnd(text, start, closed);
    if (!closed) break;
    size_t colon = end;
    while (colon < n && IsBlank(text[colon])) ++colon;
    if (colon == n || text[colon] != ':' || !IsKeyMember(DecodeKey(text.substr(start, end - 1 - start)))) {
      start = end;
      continue;
    }
    size_t value = colon + 1;
    while (value < n && IsBlank(text[value])) ++value;
    const size_t value_end = value < n ? ValueEnd(text, value, closed) : value;
    if (value_end == value) {  // nothing to mask: the key's closing quote goes on
      start = end;
      continue;
    }
    out.append(text.substr(copied, value - copied));
    out += '"';
    out += kRedactionMask;
    if (text[value] != '"' || closed) out += '"';
    copied = start = value_end;
  }
  if (copied == 0) return false;
  out.append(text.substr(copied));
  return true;
}

bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Every number standing where a JSON value stands (after ":", "[" or ","
// and before ",", "]" or "}") whose value is a numeric secret's, masked into
// `out`; false (and `out` untouched) when there is none.
bool MaskNumbersInText(std::string_view text, const base::Secrets& secrets, std::string& out) {
  if (!secrets.AnyNumber()) return false;
  const size_t n = text.size();
  size_t copied = 0;
  bool any = false;
  for (size_t begin = 0; begin < n;) {
    if (!IsNumberByte(text[begin])) {
      ++begin;
      continue;
    }
    size_t end = begin;
    while (end < n && IsNumberByte(text[end])) ++end;
    size_t before = begin, after = end;
    while (before > 0 && IsBlank(text[before - 1])) --before;
    while (after < n && IsBlank(text[after])) ++after;
    const bool value =
        (before == 0 || std::string_view(":[,").find(text[before - 1]) != std::string_view::npos) &&
        (after == n || std::string_view(",]}").find(text[after]) != std::string_view::npos);
    if (value && secrets.NumberShowsSecret(text.substr(begin, end - begin))) {
      out.append(text.substr(copied, begin - copied));
      out += kQuotedMask;
      copied = end;
      any = true;
    }
    begin = end;
  }
  if (any) out.append(text.substr(copied));
  return any;
}

void WriteMaskedText(std::string_view text, const base::Secrets& secrets, Pieces& out) {
  std::string owned;
  std::string_view shown = text;
  if (std::string keyed; MaskKeysInText(shown, keyed)) {
    owned = std::move(keyed);
    shown = owned;
  }
  if (std::string numbered; MaskNumbersInText(shown, secrets, numbered)) {
    owned = std::move(numbered);
    shown = owned;
  }
  if (secrets.Within(shown)) {
    out.Put(secrets.Mask(shown));
  } else {
    out.Put(shown);
  }
}

// ---- JSON, checked.

// Whether a member of the value at `root` (ending at `end`) holds a key: a
// string followed by a colon is a member's name.
bool HoldsKeyMember(const JsonText& doc, std::string_view body, size_t root, size_t end) {
  std::string scratch;
  for (size_t at = body.find('"', root); at < end; at = body.find('"', at)) {
    bool escaped = false;
    const size_t after = doc.End(at, escaped);
    size_t colon = after;
    while (colon < end && IsBlank(body[colon])) ++colon;
    const std::string_view raw = doc.Raw(at, after);
    if (colon < end && body[colon] == ':' && IsKeyMember(escaped ? JsonText::Unescape(raw, scratch) : raw))
      return true;
    at = after;
  }
  return false;
}

// Writes the value at `root` of a checked text, which ends at `end`: as it
// is, or without its blanks and with the values of key members masked
// (`compact`). Each string, key, number and literal is masked on its own.
void WriteJson(const JsonText& doc, std::string_view body, size_t root, size_t end, bool compact,
               const base::Secrets& secrets, Pieces& out) {
  size_t copied = root;  // as it is: the body before this is written
  std::string masked, scratch;
  // The token at [begin, token_end) of the given kind, as shown.
  auto token = [&](size_t begin, size_t token_end, JsonText::Kind kind) {
    const std::string_view text = body.substr(begin, token_end - begin);
    std::string_view shown = text;
    if (secrets.Empty()) {
      // Nothing to mask.
    } else if (kind == JsonText::Kind::Number && secrets.NumberShowsSecret(text)) {
      shown = kQuotedMask;
    } else if (secrets.Within(text)) {
      // A string keeps its quotes; anything else becomes one, to stay JSON.
      masked = kind == JsonText::Kind::String ? secrets.Mask(text) : "\"" + secrets.Mask(text) + "\"";
      shown = masked;
    }
    if (compact) {
      out.Put(shown);
    } else if (shown.data() != text.data()) {
      out.Put(body.substr(copied, begin - copied));
      out.Put(shown);
      copied = token_end;
    }
  };
  std::vector<bool> objects;  // the containers open, whether each is an object
  size_t at = root;           // a value to write next, or npos after one that ended at `after`
  size_t after = root;
  // Writes the member whose key is at `key`; returns its value, or npos when
  // it was written whole as the mask (then `after` is its end).
  auto member = [&](size_t key) {
    std::string_view raw;
    bool escaped = false;
    const size_t value = doc.ValueOf(key, raw, escaped);
    token(key, key + raw.size() + 2, JsonText::Kind::String);
    if (!compact) return value;
    out.Put(":");
    if (!IsKeyMember(escaped ? JsonText::Unescape(raw, scratch) : raw)) return value;
    out.Put(kQuotedMask);
    after = doc.End(value);
    return JsonText::kNpos;
  };
  for (;;) {
    if (at != JsonText::kNpos) {
      const JsonText::Kind kind = doc.KindAt(at);
      const bool object = kind == JsonText::Kind::Object;
      if (!object && kind != JsonText::Kind::Array) {
        after = doc.End(at);
        token(at, after, kind);
        at = JsonText::kNpos;
        continue;
      }
      if (compact) out.Put(object ? "{" : "[");
      const size_t first = doc.First(at);
      if (first == JsonText::kNpos) {
        if (compact) out.Put(object ? "}" : "]");
        after = doc.End(at);
        at = JsonText::kNpos;
        continue;
      }
      objects.push_back(object);
      at = object ? member(first) : first;
      continue;
    }
    if (objects.empty()) break;
    const size_t next = doc.Next(after);
    if (next == JsonText::kNpos) {
      after = doc.EndAfterLast(after);
      if (compact) out.Put(objects.back() ? "}" : "]");
      objects.pop_back();
      continue;
    }
    if (compact) out.Put(",");
    at = objects.back() ? member(next) : next;
  }
  if (!compact) out.Put(body.substr(copied, end - copied));
}

}  // namespace

void WriteMaskedBody(std::string_view body, const base::Secrets& secrets, const Sink& write) {
  Pieces out(write);
  // Without the containers' ends: the body is read in order.
  const JsonText doc(body, false);
  if (!doc.Valid()) {
    WriteMaskedText(body, secrets, out);
    out.Flush();
    return;
  }
  const size_t root = doc.Root();
  const size_t end = doc.End(root);
  if (HoldsKeyMember(doc, body, root, end)) {
    WriteJson(doc, body, root, end, true, secrets, out);
  } else {
    WriteMaskedText(body.substr(0, root), secrets, out);
    WriteJson(doc, body, root, end, false, secrets, out);
    // Blanks, or what follows a NUL byte, which ends the text for a reader of JSON.
    WriteMaskedText(body.substr(end), secrets, out);
  }
  out.Flush();
}

std::string MaskedBody(std::string_view body, const base::Secrets& secrets) {
  std::string out;
  WriteMaskedBody(body, secrets, [&](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace answer
