#include "base/json_write.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/strings.h"

namespace base {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t Position(size_t at) { return at == JsonText::kNpos ? kNone : static_cast<uint32_t>(at); }

// Objects this small are checked for a repeated key pair by pair, which
// costs less than sorting their keys.
constexpr size_t kPairwiseMembers = 32;

// The members a reader keeps of the object at `pos` (sorted by key) when
// it repeats a key; empty when every key is its own. Keys written with
// escapes are compared decoded, through the sorted members.
std::vector<JsonText::Member> KeptWhenRepeated(const JsonText& doc, size_t pos,
                                               std::vector<std::string_view>& keys) {
  keys.clear();
  bool escaped = false;
  for (size_t key = doc.First(pos); key != JsonText::kNpos;) {
    std::string_view raw_key;
    bool key_escaped = false;
    const size_t value = doc.ValueOf(key, raw_key, key_escaped);
    keys.push_back(raw_key);
    escaped = escaped || key_escaped;
    key = doc.Next(doc.End(value));
  }
  if (keys.size() < 2) return {};
  bool repeated = escaped || keys.size() > kPairwiseMembers;
  for (size_t i = 0; !repeated && i < keys.size(); ++i) {
    for (size_t j = i + 1; !repeated && j < keys.size(); ++j) repeated = keys[i] == keys[j];
  }
  if (!repeated) return {};
  std::vector<JsonText::Member> kept = doc.SortedMembers(pos);
  if (kept.size() == keys.size()) kept.clear();
  return kept;
}

// The end of the value at `pos`; for a string also in `string_end`, with
// whether it holds an escape, else `string_end` is npos.
size_t ValueEnd(const JsonText& doc, size_t pos, size_t& string_end, bool& escaped) {
  if (doc.KindAt(pos) != JsonText::Kind::String) {
    string_end = JsonText::kNpos;
    return doc.End(pos);
  }
  string_end = doc.StringEnd(pos, escaped);
  return string_end;
}

void AppendQuoted(std::string& out, std::string_view text) {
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
  const std::string quoted =
      nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The library leaves DEL, the C1 controls and the invisible characters as
  // they are; a terminal may act on them, or show one text as another.
  for (size_t i = 0; i < quoted.size();) {
    const auto c = static_cast<unsigned char>(quoted[i]);
    char32_t code = c;
    size_t length = c < 0x80 ? 1 : DecodeUtf8(quoted, i, &code);
    if (length == 0) length = 1;  // not after the library's repair
    if (code != 0x7F && (code < 0x80 || code > 0x9F) && !InvisibleCharacter(code)) {
      out.append(quoted, i, length);
    } else if (code <= 0xFFFF) {
      AppendHexEscape(out, "\\u", code, 4);
    } else {  // as a surrogate pair
      AppendHexEscape(out, "\\u", 0xD800 + ((code - 0x10000) >> 10), 4);
      AppendHexEscape(out, "\\u", 0xDC00 + ((code - 0x10000) & 0x3FF), 4);
    }
    i += length;
  }
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

JsonWriter::JsonWriter(std::string& out, Options options) : buffer_(out), options_(std::move(options)) {}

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

void JsonWriter::Finish() { Put("\n"); }

void JsonWriter::Value(const JsonText& doc, size_t pos) {
  size_t base_depth = 0;
  if (in_array_) {
    if (!first_element_) Put(",");
    first_element_ = false;
    if (options_.indent) Newline(1);
    base_depth = 1;
  }

  // Small frames: an answer may nest millions of levels deep.
  struct Frame {
    uint32_t next;  // the next key or element, kNone at the end
    uint32_t kept_begin;
    uint32_t kept_end;  // objects with a repeated key: their kept keys in kept[kept_begin, kept_end)
    bool object;
    bool empty;  // nothing written inside yet
  };
  std::vector<Frame> open;
  std::vector<uint32_t> kept;
  std::vector<std::string_view> keys;
  std::string scratch;
  const bool indent = options_.indent;
  const bool strings_checked = !options_.strings_free_of_secrets;
  auto lined = [&](size_t depth) { return indent && depth < kMaxIndentDepth; };

  // A string's end and whether it holds an escape are known when it is
  // written as a member or an element: it is not searched again.
  size_t string_end = JsonText::kNpos;
  bool string_escaped = false;
  auto start = [&](size_t at) {
    switch (doc.KindAt(at)) {
      case JsonText::Kind::Object: {
        Put("{");
        auto begin = static_cast<uint32_t>(kept.size());
        for (const auto& member : KeptWhenRepeated(doc, at, keys)) kept.push_back(member.key);
        std::sort(kept.begin() + begin, kept.end());
        open.push_back({Position(doc.First(at)), begin, static_cast<uint32_t>(kept.size()), true, true});
        return;
      }
      case JsonText::Kind::Array:
        Put("[");
        open.push_back({Position(doc.First(at)), static_cast<uint32_t>(kept.size()),
                        static_cast<uint32_t>(kept.size()), false, true});
        return;
      case JsonText::Kind::String: {
        if (string_end == JsonText::kNpos) string_end = doc.StringEnd(at, string_escaped);
        const std::string_view raw = doc.Raw(at, string_end);
        String(string_escaped ? JsonText::Unescape(raw, scratch) : raw, strings_checked);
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
      if (top.kept_end > top.kept_begin &&
          !std::binary_search(kept.begin() + top.kept_begin, kept.begin() + top.kept_end, at)) {
        continue;
      }
      key = escaped ? JsonText::Unescape(raw_key, scratch) : raw_key;
      if (options_.leave_out && options_.leave_out(key)) continue;
      child = value;
      break;
    }
    if (child == JsonText::kNpos) {
      if (lined(depth) && !top.empty) Newline(depth);
      Put(top.object ? "}" : "]");
      kept.resize(top.kept_begin);
      open.pop_back();
      continue;
    }
    if (!top.empty) Put(",");
    top.empty = false;
    if (lined(depth)) Newline(depth + 1);
    if (top.object) {
      String(key, strings_checked);
      Put(lined(depth) ? ": " : ":");
    }
    start(child);  // may grow `open`; `top` is not used afterwards
  }
}

}  // namespace base
