#include "base/json_write.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/strings.h"

namespace base {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t Position(size_t at) { return at == JsonText::kNpos ? kNone : static_cast<uint32_t>(at); }

// Objects this small are checked for a repeated key pair by pair as they
// are written; a larger one, or one with a key written with escapes, is
// written again through its sorted members.
constexpr size_t kPairwiseMembers = 32;

// The keys a reader keeps of the object at `pos` when it repeats one (the
// last of equal keys, in key order); empty when every key is its own.
std::vector<uint32_t> KeptKeys(const JsonText& doc, size_t pos) {
  std::vector<JsonText::Member> sorted = doc.SortedMembers(pos);
  size_t members = 0;
  for (size_t key = doc.First(pos); key != JsonText::kNpos; ++members)
    key = doc.Next(doc.End(doc.ValueOf(key)));
  std::vector<uint32_t> kept;
  if (sorted.size() == members) return kept;
  for (const auto& member : sorted) kept.push_back(member.key);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The end of the value at `pos`; for a string also in `string_end`, with
// whether it holds an escape, else `string_end` is npos.
size_t ValueEnd(const JsonText& doc, size_t pos, size_t& string_end, bool& escaped) {
  const size_t end = doc.End(pos, escaped);
  string_end = doc.KindAt(pos) == JsonText::Kind::String ? end : JsonText::kNpos;
  return end;
}

// A text that needs escapes, quoted by the library and made safe for a terminal.
std::string QuotedTheLongWay(std::string_view text) {
  std::string out;
  const std::string quoted =
      nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The library leaves DEL, the C1 controls and the invisible characters as
  // they are; a terminal may act on them, or show one text as another.
  for (size_t i = 0; i < quoted.size();) {
    const auto c = static_cast<unsigned char>(quoted[i]);
    char32_t code = c;
    size_t length = c < 0x80 ? 1 : DecodeUtf8(quoted, i, &code);
    if (length == 0) length = 1;  // not after the library's repair
    if (code != 0x7F && !IsC1Control(code) && !InvisibleCharacter(code)) {
      out.append(quoted, i, length);
    } else if (code <= 0xFFFF) {
      AppendHexEscape(out, "\\u", code, 4);
    } else {  // as a surrogate pair
      AppendHexEscape(out, "\\u", 0xD800 + ((code - 0x10000) >> 10), 4);
      AppendHexEscape(out, "\\u", 0xDC00 + ((code - 0x10000) & 0x3FF), 4);
    }
    i += length;
  }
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

JsonWriter::JsonWriter(LargeString& out, Options options) : buffer_(out), options_(std::move(options)) {}

void JsonWriter::Put(std::string_view text) { buffer_.append(text); }

void JsonWriter::Newline(size_t depth) {
  buffer_ += '\n';
  buffer_.append(2 * depth, ' ');
}

void JsonWriter::String(std::string_view decoded, bool may_hold_secret) {
  if (may_hold_secret && options_.masked && options_.masked->Within(decoded)) {
    AppendQuoted(buffer_, options_.masked->Mask(decoded));
  } else {
    AppendQuoted(buffer_, decoded);
  }
}

bool JsonWriter::LeftOut(std::string_view key) {
  // The objects of a list repeat their keys: each is asked about once.
  const size_t slot = key.empty() ? 0
                                  : (key.size() * 31 + static_cast<unsigned char>(key.back()) +
                                     size_t{static_cast<unsigned char>(key.front())} * 7) %
                                        kKnownKeys;
  KnownKey& known = known_keys_[slot];
  if (!known.asked || known.key != key) {
    known.key.assign(key);
    known.left_out = options_.leave_out(key);
    known.asked = true;
  }
  return known.left_out;
}

void JsonWriter::BeginArray() {
  Put("[");
  in_array_ = true;
  first_element_ = true;
}

void JsonWriter::ContinueArray() {
  in_array_ = true;
  first_element_ = false;
}

void JsonWriter::EndArray() {
  if (options_.indent && !first_element_) Newline(0);
  Put("]");
  in_array_ = false;
}

void JsonWriter::Finish() { Put("\n"); }

void JsonWriter::Value(const JsonText& doc, size_t pos) {
  size_t base_depth = 0;
  if (in_array_) {
    if (!first_element_) Put(",");
    first_element_ = false;
    if (options_.indent) Newline(1);
    base_depth = 1;
  }

  // Kept from one value to the next, which mostly need the same room.
  std::vector<Frame>& open = open_;
  std::vector<uint32_t>& kept = kept_;
  std::vector<KeyAt>& keys = keys_;
  std::string& scratch = scratch_;
  open.clear();
  kept.clear();
  keys.clear();
  const bool indent = options_.indent;
  const bool strings_checked = !options_.strings_free_of_secrets;
  const bool as_they_stand = options_.strings_plain && !strings_checked;
  // A string of the text with its quotes, which stand around it there.
  auto quoted = [](std::string_view raw) { return std::string_view(raw.data() - 1, raw.size() + 2); };
  auto lined = [&](size_t depth) { return indent && depth < kMaxIndentDepth; };

  // A string's end and whether it holds an escape are known when it is
  // written as a member or an element: it is not searched again.
  size_t string_end = JsonText::kNpos;
  bool string_escaped = false;
  auto start = [&](size_t at) {
    switch (doc.KindAt(at)) {
      case JsonText::Kind::Object: {
        Put("{");
        if (buffer_.size() < kNone) {
          // Written as read; only a repeated key sends it back to be written again.
          open.push_back({Position(doc.First(at)), static_cast<uint32_t>(at),
                          static_cast<uint32_t>(buffer_.size()), 0, true, true, false});
          return;
        }
        const auto begin = static_cast<uint32_t>(kept.size());
        const std::vector<uint32_t> kept_keys = KeptKeys(doc, at);
        kept.insert(kept.end(), kept_keys.begin(), kept_keys.end());
        open.push_back(
            {Position(doc.First(at)), begin, static_cast<uint32_t>(kept.size()), 0, true, true, true});
        return;
      }
      case JsonText::Kind::Array:
        Put("[");
        open.push_back({Position(doc.First(at)), 0, 0, 0, false, true, false});
        return;
      case JsonText::Kind::String: {
        if (string_end == JsonText::kNpos) string_end = doc.StringEnd(at, string_escaped);
        const std::string_view raw = doc.Raw(at, string_end);
        if (as_they_stand) {
          Put(quoted(raw));
        } else {
          String(string_escaped ? JsonText::Unescape(raw, scratch) : raw, strings_checked);
        }
        return;
      }
      case JsonText::Kind::Number:
        if (options_.masked && options_.masked->Within(doc.Token(at))) {
          String(doc.Token(at), true);  // a number that echoes a secret becomes the masked text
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
  while (!open.empty()) {
    const size_t depth = base_depth + open.size() - 1;
    Frame& top = open.back();
    size_t child = JsonText::kNpos;
    std::string_view key;
    bool again = false;  // the object repeats a key: written again from its start
    while (top.next != kNone) {
      size_t at = top.next;
      if (!top.object) {
        top.next = Position(doc.Next(ValueEnd(doc, at, string_end, string_escaped)));
        child = at;
        break;
      }
      std::string_view raw_key;
      bool escaped = false;
      size_t value = doc.ValueOf(at, raw_key, escaped);
      top.next = Position(doc.Next(ValueEnd(doc, value, string_end, string_escaped)));
      if (top.sorted) {
        if (top.kept_end > top.kept_begin &&
            !std::binary_search(kept.begin() + top.kept_begin, kept.begin() + top.kept_end, at)) {
          continue;
        }
      } else if (escaped) {
        again = true;
        break;
      } else if (const size_t first = doc.First(top.kept_begin); at != first) {
        // Kept from the second key on, so that a chain of objects of one
        // member each costs no more than its frames.
        if (top.keys == 0) {
          std::string_view first_key;
          bool first_escaped = false;
          doc.ValueOf(first, first_key, first_escaped);
          keys.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(first_key.size())});
          top.keys = 1;
        }
        auto same = [&](const KeyAt& known) {
          return doc.Raw(known.pos, known.pos + known.size + 2) == raw_key;
        };
        if (top.keys == kPairwiseMembers || std::any_of(keys.end() - top.keys, keys.end(), same)) {
          again = true;
          break;
        }
        keys.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(raw_key.size())});
        ++top.keys;
      }
      key = escaped ? JsonText::Unescape(raw_key, scratch) : raw_key;
      if (options_.leave_out && LeftOut(key)) continue;
      child = value;
      break;
    }
    if (again) {
      // What was written of it goes; its kept keys decide what is written now.
      const size_t object = top.kept_begin;
      keys.resize(keys.size() - top.keys);
      buffer_.resize(top.kept_end);
      const auto begin = static_cast<uint32_t>(kept.size());
      const std::vector<uint32_t> kept_keys = KeptKeys(doc, object);
      kept.insert(kept.end(), kept_keys.begin(), kept_keys.end());
      top = {Position(doc.First(object)), begin, static_cast<uint32_t>(kept.size()), 0, true, true, true};
      continue;
    }
    if (child == JsonText::kNpos) {
      if (lined(depth) && !top.empty) Newline(depth);
      Put(top.object ? "}" : "]");
      if (top.sorted) kept.resize(top.kept_begin);
      keys.resize(keys.size() - top.keys);
      open.pop_back();
      continue;
    }
    if (!top.empty) Put(",");
    top.empty = false;
    if (lined(depth)) Newline(depth + 1);
    if (top.object) {
      if (as_they_stand) {
        Put(quoted(key));  // no escape: the key as it stands in the text
      } else {
        String(key, strings_checked);
      }
      Put(lined(depth) ? ": " : ":");
    }
    start(child);  // may grow `open`; `top` is not used afterwards
  }
}

}  // namespace base
