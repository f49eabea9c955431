#include "http/redaction.h"

#include <nlohmann/json.hpp>

#include "base/json_walk.h"
#include "base/strings.h"

namespace http {
namespace {

// The value of every key member of a document, at any depth, replaced by
// the mask; returns how many it masked.
size_t MaskKeyMembers(nlohmann::ordered_json& root, KeyMemberRule key_member) {
  size_t keys = 0;
  base::WalkJson(root, [&](nlohmann::ordered_json& value, const base::JsonPlace&) {
    if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (key_member(it.key())) {
          it.value() = std::string(kRedactionMask);
          ++keys;
        }
      }
    }
    return base::WalkStep::Into;
  });
  return keys;
}

// Deeper documents holding a key are not rewritten: that would recurse.
constexpr int kMaxRewriteDepth = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

// Text that is not valid JSON: masks the value after every key member and
// its colon. A broken body may not split into tokens as written, so every
// closing quote may also open a key, and so may the mask's own closing
// quote; a key that the tokens hide then still ends a string whose name
// holds it, and is found in that one.
std::string MaskKeysInText(std::string_view text, KeyMemberRule key_member) {
  const size_t n = text.size();
  std::string out;
  size_t copied = 0;              // text before this is in `out`
  size_t start = text.find('"');  // where the text of a string may start
  if (start == std::string_view::npos) return std::string(text);
  ++start;
  while (true) {
    bool closed = false;
    const size_t end = StringEnd(text, start, closed);
    if (!closed) break;
    size_t colon = end;
    while (colon < n && IsBlank(text[colon])) ++colon;
    if (colon == n || text[colon] != ':' || !key_member(DecodeKey(text.substr(start, end - 1 - start)))) {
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
  out.append(text.substr(copied));
  return out;
}

}  // namespace

bool IsCredentialHeader(std::string_view name) {
  return base::EqualFold(name, "X-Auth-Token") || base::EqualFold(name, "Authorization") ||
         base::EqualFold(name, "Proxy-Authorization");
}

std::string MaskBody(std::string_view body, const base::Secrets& secrets, KeyMemberRule key_member) {
  std::string shown;
  auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
  if (doc.is_discarded()) {
    shown = MaskKeysInText(body, key_member);
  } else if (MaskKeyMembers(doc, key_member) == 0) {
    // Key members only: the secrets are masked in the text below, as in a body not re-written.
    shown = body;
  } else if (base::JsonDepth(doc) > kMaxRewriteDepth) {
    // Too deep to rewrite, and a key may be spelt with escapes the text scan
    // cannot see: nothing of such a body is shown but the mask, still JSON.
    shown = "\"" + std::string(kRedactionMask) + "\"";
  } else {
    shown = doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  return secrets.Empty() ? shown : secrets.Mask(shown);
}

std::string MaskHeaderLines(std::string_view lines, const base::Secrets& secrets) {
  std::string out;
  out.reserve(lines.size());
  bool continues_credential = false;
  size_t i = 0;
  while (i < lines.size()) {
    size_t nl = lines.find('\n', i);
    size_t end = nl == std::string_view::npos ? lines.size() : nl + 1;
    std::string_view line = lines.substr(i, end - i);
    i = end;
    std::string_view content = line;
    std::string_view line_end;
    if (content.ends_with("\r\n")) {
      line_end = "\r\n";
    } else if (content.ends_with("\n")) {
      line_end = "\n";
    }
    content.remove_suffix(line_end.size());
    // A folded continuation of a masked value belongs to the value.
    if (continues_credential && !content.empty() && (content[0] == ' ' || content[0] == '\t')) continue;
    continues_credential = false;
    size_t colon = content.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = content.substr(0, colon);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      if (IsCredentialHeader(name)) {
        out.append(content.substr(0, colon + 1));
        out += ' ';
        out += kRedactionMask;
        out.append(line_end);
        continues_credential = true;
        continue;
      }
    }
    if (secrets.Empty()) {
      out.append(line);
      continue;
    }
    // The value is masked on its own, so that a short secret standing whole there is found.
    size_t value = colon == std::string_view::npos ? 0 : colon + 1;
    while (value < content.size() && IsBlank(content[value])) ++value;
    size_t value_end = content.size();
    while (value_end > value && IsBlank(content[value_end - 1])) --value_end;
    out += secrets.Mask(content.substr(0, value));
    out += secrets.Mask(content.substr(value, value_end - value));
    out.append(content.substr(value_end));
    out.append(line_end);
  }
  return out;
}

}  // namespace http
