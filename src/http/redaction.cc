#include "http/redaction.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "base/strings.h"

namespace http {
namespace {

// Deeper documents holding a key are not rewritten: that would recurse.
constexpr int kMaxRewriteDepth = 256;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Masks without recursion, so that no nesting depth can exhaust the stack.
int MaskPskMeasured(nlohmann::ordered_json& root, int& max_depth) {
  int masked = 0;
  max_depth = 0;
  std::vector<std::pair<nlohmann::ordered_json*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    max_depth = std::max(max_depth, depth);
    if (node->is_object()) {
      for (auto& [key, value] : node->items()) {
        if (key == "psk") {
          value = std::string(kRedactionMask);
          ++masked;
        } else if (value.is_structured()) {
          pending.emplace_back(&value, depth + 1);
        }
      }
    } else {
      for (auto& element : *node) {
        if (element.is_structured()) pending.emplace_back(&element, depth + 1);
      }
    }
  }
  return masked;
}

// The end of the JSON-like value starting at `p`; `closed` tells whether a
// string found its closing quote.
size_t ValueEnd(std::string_view text, size_t p, bool& closed) {
  size_t n = text.size();
  closed = false;
  if (text[p] == '"') {
    for (size_t k = p + 1; k < n; ++k) {
      if (text[k] == '\\') {
        ++k;
      } else if (text[k] == '"') {
        closed = true;
        return k + 1;
      }
    }
    return n;
  }
  if (text[p] == '{' || text[p] == '[') {
    int depth = 0;
    for (size_t k = p; k < n; ++k) {
      char c = text[k];
      if (c == '"') {
        bool ignored;
        k = ValueEnd(text, k, ignored) - 1;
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

// Masks the value after the `:` that follows position `p`, copying the text
// before it into `out`; returns where copying goes on.
size_t MaskValueAfterColon(std::string_view text, size_t from, size_t p, std::string& out) {
  size_t n = text.size();
  ++p;
  while (p < n && IsBlank(text[p])) ++p;
  out.append(text.substr(from, p - from));
  if (p >= n) return n;
  bool closed = false;
  size_t end = ValueEnd(text, p, closed);
  if (end == p) return p;
  out += '"';
  out += kRedactionMask;
  if (text[p] != '"' || closed) out += '"';
  return end;
}

// Masks every value after a literal `"psk" :`, wherever it stands.
std::string MaskLiteralKeys(std::string_view text) {
  constexpr std::string_view kKey = "\"psk\"";
  std::string out;
  out.reserve(text.size());
  size_t i = 0, n = text.size();
  while (i < n) {
    size_t k = text.find(kKey, i);
    if (k == std::string_view::npos) break;
    size_t p = k + kKey.size();
    while (p < n && IsBlank(text[p])) ++p;
    if (p >= n || text[p] != ':') {
      out.append(text.substr(i, k + kKey.size() - i));
      i = k + kKey.size();
      continue;
    }
    i = MaskValueAfterColon(text, i, p, out);
  }
  if (i < n) out.append(text.substr(i));
  return out;
}

// A key's text with its escapes decoded, as far as comparing it needs:
// an escape for a character outside ASCII never matches.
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
      for (; d <= 4 && i + d < content.size() && std::isxdigit(static_cast<unsigned char>(content[i + d]));
           ++d) {
        char h = static_cast<char>(std::tolower(static_cast<unsigned char>(content[i + d])));
        code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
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

// Masks the value of every key that reads "psk" once its escapes are
// decoded, in text that is not valid JSON.
std::string MaskDecodedKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0, k = 0, n = text.size();
  while (k < n) {
    if (text[k] != '"') {
      ++k;
      continue;
    }
    bool closed = false;
    size_t end = ValueEnd(text, k, closed);
    if (!closed) break;
    size_t p = end;
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == ':' && DecodeKey(text.substr(k + 1, end - k - 2)) == "psk") {
      i = k = MaskValueAfterColon(text, i, p, out);
      continue;
    }
    k = end;
  }
  if (i < n) out.append(text.substr(i));
  return out;
}

// Text that is not valid JSON: keys are looked for both as tokens and as
// literal text, since a broken body may not split into tokens as written.
std::string MaskPskText(std::string_view text) { return MaskLiteralKeys(MaskDecodedKeys(text)); }

}  // namespace

bool IsCredentialHeader(std::string_view name) {
  return base::EqualFold(name, "X-Auth-Token") || base::EqualFold(name, "Authorization") ||
         base::EqualFold(name, "Proxy-Authorization");
}

int MaskPsk(nlohmann::ordered_json& value) {
  int depth = 0;
  return MaskPskMeasured(value, depth);
}

std::string MaskBody(std::string_view body) {
  auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
  if (doc.is_discarded()) return MaskPskText(body);
  int depth = 0;
  if (MaskPskMeasured(doc, depth) == 0) return std::string(body);
  // Too deep to rewrite, and a key may be spelt with escapes the text scan
  // cannot see: nothing of such a body is shown but the mask, still JSON.
  if (depth > kMaxRewriteDepth) return "\"" + std::string(kRedactionMask) + "\"";
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string MaskHeaderLines(std::string_view lines) {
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
    out.append(line);
  }
  return out;
}

}  // namespace http
