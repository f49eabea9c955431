#include "base/json_write.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/strings.h"

namespace base {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t Position(size_t at) { return at == JsonText::npos ? kNone : static_cast<uint32_t>(at); }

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
  for (size_t key = doc.First(pos); key != JsonText::npos; key = doc.Next(doc.End(doc.ValueOf(key)))) {
    keys.push_back(doc.Raw(key));
    escaped = escaped || keys.back().find('\\') != std::string_view::npos;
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

void AppendQuoted(std::string& out, std::string_view text) {
  // Most text needs no escape at all: quoted as it is, without the library's serializer.
  bool plain = true;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F || c == 0xC2) {
      plain = false;
      break;
    }
  }
  if (plain && ValidUtf8(text)) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  const std::string quoted =
      nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The library leaves DEL and the C1 controls as they are; a terminal may act on them.
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < quoted.size(); ++i) {
    auto c = static_cast<unsigned char>(quoted[i]);
    unsigned code = 0;
    if (c == 0x7F) {
      code = 0x7F;
    } else if (c == 0xC2 && i + 1 < quoted.size() && static_cast<unsigned char>(quoted[i + 1]) < 0xA0) {
      code = static_cast<unsigned char>(quoted[++i]);
    } else {
      out += quoted[i];
      continue;
    }
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
  }
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

JsonWriter::JsonWriter(std::string& out, Options options) : buffer_(out), options_(std::move(options)) {}

void JsonWriter::put(std::string_view text) { buffer_.append(text); }

void JsonWriter::newline(size_t depth) {
  buffer_ += '\n';
  buffer_.append(2 * depth, ' ');
}

void JsonWriter::string(std::string_view decoded) {
  if (options_.masked && options_.masked->Within(decoded)) {
    AppendQuoted(buffer_, options_.masked->Mask(decoded));
  } else {
    AppendQuoted(buffer_, decoded);
  }
}

void JsonWriter::BeginArray() {
  put("[");
  inArray_ = true;
  firstElement_ = true;
}

void JsonWriter::EndArray() {
  if (options_.indent && !firstElement_) newline(0);
  put("]");
  inArray_ = false;
}

void JsonWriter::Finish() { put("\n"); }

void JsonWriter::Value(const JsonText& doc, size_t pos) {
  size_t baseDepth = 0;
  if (inArray_) {
    if (!firstElement_) put(",");
    firstElement_ = false;
    if (options_.indent) newline(1);
    baseDepth = 1;
  }

  // Small frames: an answer may nest millions of levels deep.
  struct Frame {
    uint32_t next;  // the next key or element, kNone at the end
    uint32_t keptBegin;
    uint32_t keptEnd;  // objects with a repeated key: their kept keys in kept[keptBegin, keptEnd)
    bool object;
    bool empty;  // nothing written inside yet
  };
  std::vector<Frame> open;
  std::vector<uint32_t> kept;
  std::vector<std::string_view> keys;
  std::string scratch;
  const bool indent = options_.indent;
  auto lined = [&](size_t depth) { return indent && depth < kMaxIndentDepth; };

  auto start = [&](size_t at) {
    switch (doc.KindAt(at)) {
      case JsonText::Kind::Object: {
        put("{");
        auto begin = static_cast<uint32_t>(kept.size());
        for (const auto& member : KeptWhenRepeated(doc, at, keys)) kept.push_back(member.key);
        std::sort(kept.begin() + begin, kept.end());
        open.push_back({Position(doc.First(at)), begin, static_cast<uint32_t>(kept.size()), true, true});
        return;
      }
      case JsonText::Kind::Array:
        put("[");
        open.push_back({Position(doc.First(at)), static_cast<uint32_t>(kept.size()),
                        static_cast<uint32_t>(kept.size()), false, true});
        return;
      case JsonText::Kind::String:
        string(doc.Decode(at, scratch));
        return;
      case JsonText::Kind::Number:
        if (options_.masked && options_.masked->Within(doc.Token(at))) {
          string(doc.Token(at));  // a number that echoes a secret becomes the masked text
        } else {
          put(doc.Token(at));  // as the service wrote it: no digit of a large id is lost
        }
        return;
      case JsonText::Kind::True:
        put("true");
        return;
      case JsonText::Kind::False:
        put("false");
        return;
      case JsonText::Kind::Null:
        put("null");
        return;
    }
  };

  start(pos);
  while (!open.empty()) {
    const size_t depth = baseDepth + open.size() - 1;
    Frame& top = open.back();
    size_t child = JsonText::npos;
    std::string_view key;
    while (top.next != kNone) {
      size_t at = top.next;
      if (!top.object) {
        top.next = Position(doc.Next(doc.End(at)));
        child = at;
        break;
      }
      size_t value = doc.ValueOf(at);
      top.next = Position(doc.Next(doc.End(value)));
      if (top.keptEnd > top.keptBegin &&
          !std::binary_search(kept.begin() + top.keptBegin, kept.begin() + top.keptEnd, at)) {
        continue;
      }
      key = doc.Decode(at, scratch);
      if (options_.leaveOut && options_.leaveOut(key)) continue;
      child = value;
      break;
    }
    if (child == JsonText::npos) {
      if (lined(depth) && !top.empty) newline(depth);
      put(top.object ? "}" : "]");
      kept.resize(top.keptBegin);
      open.pop_back();
      continue;
    }
    if (!top.empty) put(",");
    top.empty = false;
    if (lined(depth)) newline(depth + 1);
    if (top.object) {
      string(key);
      put(lined(depth) ? ": " : ":");
    }
    start(child);  // may grow `open`; `top` is not used afterwards
  }
}

}  // namespace base
