#include "answer/json_write.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/scan.h"
#include "base/strings.h"

namespace answer {

using base::AppendHexEscape;
using base::AppendJsonEscape;
using base::DecodeUtf8;
using base::InvisibleCharacter;
using base::IsC1Control;
using base::MayStartInvisible;
using base::PlainAsciiPrefix;
using base::ValidUtf8;

namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t Position(size_t at) { return at == JsonText::kNpos ? kNone : static_cast<uint32_t>(at); }

// Objects this small are looked at for a repeated key pair by pair; a
// larger one, or one with a key written with escapes, through its kept keys
// (JsonText::KeptKeys, four bytes a member).
constexpr size_t kPairwiseMembers = 32;

// The keys a reader keeps of the object at `pos` when it repeats one (the
// last of equal keys), in the order they stand; empty when every key is its
// own. With `pairwise`, `raw` holds all its keys as written, none escaped,
// and at most kPairwiseMembers of them.
std::vector<uint32_t> KeptOf(const JsonText& doc, size_t pos, std::span<const std::string_view> raw,
                             bool pairwise) {
  std::vector<uint32_t> kept;
  if (pairwise) {
    bool repeats = false;
    for (size_t i = 0; i < raw.size() && !repeats; ++i) {
      for (size_t j = i + 1; j < raw.size() && !repeats; ++j) repeats = raw[i] == raw[j];
    }
    if (!repeats) return kept;
  }
  size_t members = 0;
  kept = doc.KeptKeys(pos, members);
  if (kept.size() == members) kept.clear();
  return kept;
}

// KeptOf the object at `pos`; `raw` is room for its keys as written, of a
// small object alone: a large one is looked at through KeptKeys.
std::vector<uint32_t> KeptKeys(const JsonText& doc, size_t pos, std::vector<std::string_view>& raw) {
  raw.clear();
  bool pairwise = true;
  for (size_t key = doc.First(pos); key != JsonText::kNpos && pairwise;) {
    std::string_view raw_key;
    bool escaped = false;
    const size_t value = doc.ValueOf(key, raw_key, escaped);
    raw.push_back(raw_key);
    pairwise = !escaped && raw.size() <= kPairwiseMembers;
    key = doc.Next(doc.End(value));
  }
  return KeptOf(doc, pos, raw, pairwise);
}

}  // namespace

bool JsonWriter::ReadMembers(const JsonText& doc, size_t pos) {
  const size_t begin = read_.size();
  keys_.clear();
  bool escapes = false;
  for (size_t key = doc.First(pos); key != JsonText::kNpos;) {
    if (read_.size() - begin == kReadMembers) {
      read_.resize(begin);
      return false;
    }
    Read member{};
    member.key = static_cast<uint32_t>(key);
    member.value = static_cast<uint32_t>(doc.ValueOf(key, member.raw_key, member.key_escaped));
    member.end = static_cast<uint32_t>(doc.End(member.value, member.value_escaped));
    member.kept = true;
    escapes = escapes || member.key_escaped;
    read_.push_back(member);
    keys_.push_back(member.raw_key);
    key = doc.Next(member.end);
  }
  const std::vector<uint32_t> kept = KeptOf(doc, pos, keys_, !escapes && keys_.size() <= kPairwiseMembers);
  if (kept.empty()) return true;
  for (Read& member : std::span<Read>(read_).subspan(begin)) {
    member.kept = std::binary_search(kept.begin(), kept.end(), member.key);
  }
  return true;
}

namespace {

// The end of the value at `pos`; for a string also in `string_end`, with
// whether it holds an escape, else `string_end` is npos.
size_t ValueEnd(const JsonText& doc, size_t pos, size_t& string_end, bool& escaped) {
  const size_t end = doc.End(pos, escaped);
  string_end = doc.KindAt(pos) == JsonText::Kind::String ? end : JsonText::kNpos;
  return end;
}

// A text that needs escapes: every control character and every invisible
// character escaped (a terminal may act on them, or show one text as
// another), a byte that is no UTF-8 repaired with U+FFFD.
std::string QuotedTheLongWay(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // DEL too: a terminal may act on it.
      if (c == 0x7F) {
        AppendHexEscape(out, "\\u", c, 4);
      } else if (!AppendJsonEscape(out, c)) {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, i, &code);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (!IsC1Control(code) && !InvisibleCharacter(code)) {
      out.append(text, i, length);
    } else if (code <= 0xFFFF) {
      AppendHexEscape(out, "\\u", code, 4);
    } else {  // as a surrogate pair
      AppendHexEscape(out, "\\u", 0xD800 + ((code - 0x10000) >> 10), 4);
      AppendHexEscape(out, "\\u", 0xDC00 + ((code - 0x10000) & 0x3FF), 4);
    }
    i += length;
  }
  out += '"';
  return out;
}

template <typename Text>
void AppendQuoted(Text& out, std::string_view text) {
  // Most text needs no escape at all: quoted as it is, without the library's serializer.
  // The lead bytes of the C1 controls and of the invisible characters send a
  // text the slow way.
  if (PlainAsciiPrefix(text, true) == text.size()) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  bool plain = true, ascii = true;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F || MayStartInvisible(c)) {
      plain = false;
      break;
    }
    ascii = ascii && c < 0x80;
  }
  // Text in ASCII is UTF-8 already: only other text is checked again.
  if (plain && (ascii || ValidUtf8(text))) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  out.append(QuotedTheLongWay(text));
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

JsonWriter::JsonWriter(Options options, Sink write)
    : options_(std::move(options)), write_(std::move(write)) {}

void JsonWriter::Newline(size_t depth) {
  buffer_ += '\n';
  buffer_.append(2 * depth, ' ');
}

void JsonWriter::String(std::string_view decoded) {
  std::string masked;
  if (options_.masked && options_.masked->Within(decoded)) {
    masked = options_.masked->Mask(decoded);
    decoded = masked;
  }
  if (decoded.size() <= kPiece) {
    AppendQuoted(buffer_, decoded);
    return;
  }
  // A long text is quoted and passed on a piece at a time, never whole
  // twice in memory; a piece ends before a character's first byte, where
  // quoting it alone changes nothing.
  buffer_ += '"';
  for (size_t at = 0; at < decoded.size();) {
    size_t end = std::min(decoded.size(), at + kPiece);
    for (int back = 0;
         back < 3 && end < decoded.size() && (static_cast<unsigned char>(decoded[end]) & 0xC0) == 0x80;
         ++back) {
      --end;
    }
    const std::string quoted = JsonQuote(decoded.substr(at, end - at));
    buffer_.append(quoted, 1, quoted.size() - 2);
    write_(buffer_);
    buffer_.clear();
    at = end;
  }
  buffer_ += '"';
}

const JsonWriter::KnownKey& JsonWriter::Known(std::string_view raw) {
  const size_t slot = raw.empty() ? 0
                                  : (raw.size() * 31 + static_cast<unsigned char>(raw.back()) +
                                     size_t{static_cast<unsigned char>(raw.front())} * 7) %
                                        kKnownKeys;
  KnownKey& known = known_keys_[slot];
  if (known.known && known.raw == raw) return known;
  known.known = true;
  known.raw.assign(raw);
  known.left_out = options_.leave_out && options_.leave_out(raw);
  known.written.clear();
  if (options_.masked && options_.masked->Within(raw)) {
    AppendQuoted(known.written, options_.masked->Mask(raw));
  } else {
    AppendQuoted(known.written, raw);
  }
  return known;
}

void JsonWriter::PassOnWhenFull() {
  if (buffer_.size() < kPiece) return;
  write_(buffer_);
  buffer_.clear();
}

void JsonWriter::BeginArray() {
  Put("[");
  in_array_ = true;
  first_element_ = true;
}

void JsonWriter::EndArray() {
  if (options_.indent && !first_element_) Newline(0);
  Put("]");
  in_array_ = false;
}

void JsonWriter::Finish() {
  Put("\n");
  write_(buffer_);
  buffer_.clear();
}

void JsonWriter::Value(const JsonText& doc, size_t pos) {
  size_t base_depth = 0;
  if (in_array_) {
    if (!first_element_) Put(",");
    first_element_ = false;
    if (options_.indent) Newline(1);
    base_depth = 1;
  }
  open_.clear();
  kept_.clear();
  read_.clear();
  const bool indent = options_.indent;
  auto indented = [&](size_t depth) { return indent && depth < kMaxIndentDepth; };

  // A string's end and whether it holds an escape are known when it is
  // written as a member or an element: it is not searched again.
  size_t string_end = JsonText::kNpos;
  bool string_escaped = false;
  auto start = [&](size_t at) {
    switch (doc.KindAt(at)) {
      case JsonText::Kind::Object: {
        Put("{");
        // Which keys are written is known before the first: each value is written once.
        // Not at every depth: a deep answer would keep a record per level.
        if (const auto first = static_cast<uint32_t>(read_.size());
            open_.size() < kReadDepth && ReadMembers(doc, at)) {
          open_.push_back({first, first, static_cast<uint32_t>(read_.size()), true, true, true});
          return;
        }
        const auto begin = static_cast<uint32_t>(kept_.size());
        const std::vector<uint32_t> kept_keys = KeptKeys(doc, at, keys_);
        kept_.insert(kept_.end(), kept_keys.begin(), kept_keys.end());
        open_.push_back(
            {Position(doc.First(at)), begin, static_cast<uint32_t>(kept_.size()), true, true, false});
        return;
      }
      case JsonText::Kind::Array:
        Put("[");
        open_.push_back({Position(doc.First(at)), static_cast<uint32_t>(kept_.size()),
                         static_cast<uint32_t>(kept_.size()), false, true, false});
        return;
      case JsonText::Kind::String: {
        if (string_end == JsonText::kNpos) string_end = doc.StringEnd(at, string_escaped);
        const std::string_view raw = doc.Raw(at, string_end);
        String(string_escaped ? JsonText::Unescape(raw, scratch_) : raw);
        return;
      }
      case JsonText::Kind::Number:
        if (options_.masked && options_.masked->NumberShowsSecret(doc.Token(at))) {
          AppendQuoted(buffer_, base::kRedactionMask);  // a secret's value, in any spelling
        } else if (options_.masked && options_.masked->Within(doc.Token(at))) {
          String(doc.Token(at));  // a number that echoes a secret becomes the masked text
        } else {
          Put(doc.Token(at));  // as the service wrote it: no digit of a large id is lost
        }
        return;
      case JsonText::Kind::True:
        Put("true");
        return;
      case JsonText::Kind::False:
        Put("false");
        return;
      case JsonText::Kind::Null:
        Put("null");
        return;
    }
  };

  start(pos);
  while (!open_.empty()) {
    PassOnWhenFull();
    const size_t depth = base_depth + open_.size() - 1;
    Frame& top = open_.back();
    size_t child = JsonText::kNpos;
    std::string_view key;
    const KnownKey* known = nullptr;
    // Decides on the key as written: false when it is left out.
    auto shown = [&](std::string_view raw_key, bool escaped) {
      if (!escaped) {
        known = &Known(raw_key);
        return !known->left_out;
      }
      known = nullptr;
      key = JsonText::Unescape(raw_key, scratch_);
      return !(options_.leave_out && options_.leave_out(key));
    };
    while (top.read && top.next != top.kept_end) {
      const Read& member = read_[top.next++];
      if (!member.kept || !shown(member.raw_key, member.key_escaped)) continue;
      child = member.value;
      string_end = doc.KindAt(child) == JsonText::Kind::String ? member.end : JsonText::kNpos;
      string_escaped = member.value_escaped;
      break;
    }
    while (!top.read && top.next != kNone) {
      const size_t at = top.next;
      if (!top.object) {
        top.next = Position(doc.Next(ValueEnd(doc, at, string_end, string_escaped)));
        child = at;
        break;
      }
      std::string_view raw_key;
      bool escaped = false;
      const size_t value = doc.ValueOf(at, raw_key, escaped);
      top.next = Position(doc.Next(ValueEnd(doc, value, string_end, string_escaped)));
      if (top.kept_end > top.kept_begin &&
          !std::binary_search(kept_.begin() + top.kept_begin, kept_.begin() + top.kept_end, at)) {
        continue;
      }
      if (!shown(raw_key, escaped)) continue;
      child = value;
      break;
    }
    if (child == JsonText::kNpos) {
      if (indented(depth) && !top.empty) Newline(depth);
      Put(top.object ? "}" : "]");
      if (top.read) {
        read_.resize(top.kept_begin);
      } else {
        kept_.resize(top.kept_begin);
      }
      open_.pop_back();
      continue;
    }
    if (!top.empty) Put(",");
    top.empty = false;
    if (indented(depth)) Newline(depth + 1);
    if (top.object) {
      if (known) {
        Put(known->written);
      } else {
        String(key);
      }
      Put(indented(depth) ? ": " : ":");
    }
    start(child);  // may grow `open_`; `top` is not used afterwards
  }
  PassOnWhenFull();
}

}  // namespace answer
