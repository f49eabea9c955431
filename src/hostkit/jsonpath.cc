/*
 * Parses dot-separated paths into key, index and select-all tokens, then walks nlohmann JSON
 * documents with them by recursion. Get copies out the value found, and Set assigns in place. A
 * key applied to a list is applied to each element. A failed parse leaves no tokens behind, and
 * every failure is one of three shared error values.
 */
#include "hostkit/jsonpath.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <span>

namespace hostkit::jsonpath {
namespace {

using nlohmann::json;
using Tokens = std::span<const Token>;

// A decimal integer with an optional sign, within the signed 64-bit range.
bool ParseIndex(std::string_view s, std::int64_t& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  // Accumulated as a negative number so that the minimum fits too.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    int digit = c - '0';
    // Overflow check before value * 10 - digit: the result must stay at or above the minimum.
    if (value < (kMin + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // "-9223372036854775808" fits, but the same digits without a minus sign cannot be negated and
    // are rejected.
    if (value == kMin) return false;
    value = -value;
  }
  out = value;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// One segment between dots: a key part that starts with neither a digit,
// whitespace nor "[" and holds no whitespace or "[", then at most one
// bracket part "[...]" holding an index or "*".
base::Error ParseSegment(std::string_view segment, std::vector<Token>& tokens) {
  std::int64_t index = 0;
  // A whole-number segment is an index, as in "servers.0.name".
  if (ParseIndex(segment, index)) {
    tokens.emplace_back(index);
    return {};
  }
  // A bare "*" adds no token, so "servers.*.name" parses like "servers.name"; an empty segment, as
  // in "a..b", likewise falls through without adding one.
  if (segment == "*") return {};

  size_t open = segment.find('[');
  std::string_view key = segment.substr(0, open);
  std::string_view bracket = open == std::string_view::npos ? std::string_view() : segment.substr(open);
  if (!key.empty()) {
    if ((key[0] >= '0' && key[0] <= '9')) return InvalidPathErr();
    for (char c : key) {
      if (IsSpace(c)) return InvalidPathErr();
    }
  }
  std::string_view inner;
  if (!bracket.empty()) {
    // The bracket needs at least one character inside and must end the segment: "a[]" and "a[0]x"
    // are invalid.
    if (bracket.size() < 3 || bracket.back() != ']') return InvalidPathErr();
    inner = bracket.substr(1, bracket.size() - 2);
    if (inner.find('\n') != std::string_view::npos) return InvalidPathErr();
  }
  // The key token goes before the bracket's, so "servers[0]" gives "servers" then 0.
  if (!key.empty()) tokens.emplace_back(std::string(key));
  if (!inner.empty()) {
    if (ParseIndex(inner, index)) {
      tokens.emplace_back(index);
    } else if (inner == "*") {
      tokens.emplace_back(SelectAll());
    } else {
      return InvalidPathErr();
    }
  }
  return {};
}

base::Error Lookup(const json& value, Tokens tokens, json& out) {
  if (tokens.empty()) {
    out = value;
    return {};
  }
  const Token& token = tokens.front();
  const std::string* key = std::get_if<std::string>(&token);
  if (value.is_object() && key) {
    auto it = value.find(*key);
    if (it == value.end()) return PathNotFoundErr();
    return Lookup(*it, tokens.subspan(1), out);
  }
  if (!value.is_array()) return PathTypeNotMatchedErr();
  // The same tokens, key included, are looked up in every element. One element lacking the key
  // fails the whole lookup, so [{"n":1},{"p":2}] with "n" is not found, while [{"n":null},{"n":1}]
  // gives [1].
  if (key) {
    json found = json::array();
    for (const json& element : value) {
      json result;
      if (base::Error err = Lookup(element, tokens, result)) return err;
      if (!result.is_null()) found.push_back(std::move(result));
    }
    out = std::move(found);
    return {};
  }
  if (const auto* index = std::get_if<std::int64_t>(&token)) {
    // A negative index never reaches into a list.
    if (*index < 0 || static_cast<std::uint64_t>(*index) >= value.size()) return PathNotFoundErr();
    return Lookup(value[static_cast<size_t>(*index)], tokens.subspan(1), out);
  }
  // Only reached on a list; select-all returns the list itself, so "a[*].b" walks like "a.b".
  return Lookup(std::get<SelectAll>(token).Evaluate(value), tokens.subspan(1), out);
}

base::Error Update(json& value, Tokens tokens, const json& new_value) {
  // The empty path, which Get answers with the whole document, cannot be set.
  if (tokens.empty()) return InvalidPathErr();
  const Token& token = tokens.front();
  const std::string* key = std::get_if<std::string>(&token);
  const auto* index = std::get_if<std::int64_t>(&token);
  const bool last = tokens.size() == 1;

  if (value.is_object() && key) {
    if (last) {
      // Only the last key may create a member; every earlier one must already exist.
      value[*key] = new_value;
      return {};
    }
    auto it = value.find(*key);
    if (it == value.end()) return PathNotFoundErr();
    return Update(*it, tokens.subspan(1), new_value);
  }
  if (!value.is_array()) return PathTypeNotMatchedErr();
  if (index) {
    if (*index < 0 || static_cast<std::uint64_t>(*index) >= value.size()) return PathNotFoundErr();
    json& element = value[static_cast<size_t>(*index)];
    if (last) {
      element = new_value;
      return {};
    }
    return Update(element, tokens.subspan(1), new_value);
  }
  // A final key or select-all on a list has no single place to store into.
  if (last) return PathTypeNotMatchedErr();
  // A key is tried in every element; select-all hands the rest to every element.
  Tokens rest = key ? tokens : tokens.subspan(1);
  for (json& element : value) {
    // Elements before a failing one keep their new value.
    if (base::Error err = Update(element, rest, new_value)) return err;
  }
  return {};
}

}  // namespace

base::Error InvalidPathErr() {
  // Built once, on the first call; each call returns a copy of it.
  static const base::Error kErr = base::Error::New("invalid path");
  return kErr;
}

base::Error PathTypeNotMatchedErr() {
  static const base::Error kErr = base::Error::New("path type not matched");
  return kErr;
}

base::Error PathNotFoundErr() {
  static const base::Error kErr = base::Error::New("path not found");
  return kErr;
}

base::Error ParsePath(std::string_view path, std::vector<Token>& tokens) {
  tokens.clear();
  if (path.empty()) return {};
  for (;;) {
    // Splits at every dot: "servers[0].name" gives the tokens "servers", 0 and "name".
    size_t dot = path.find('.');
    if (base::Error err = ParseSegment(path.substr(0, dot), tokens)) {
      // Cleared so that a caller never sees part of a path.
      tokens.clear();
      return err;
    }
    if (dot == std::string_view::npos) return {};
    path.remove_prefix(dot + 1);
  }
}

std::pair<json, base::Error> Get(const json& document, std::string_view path) {
  std::vector<Token> tokens;
  if (base::Error err = ParsePath(path, tokens)) return {json(), err};
  json out;
  if (base::Error err = Lookup(document, tokens, out)) return {json(), err};
  return {std::move(out), base::Error()};
}

base::Error Set(json& document, std::string_view path, const json& value) {
  std::vector<Token> tokens;
  if (base::Error err = ParsePath(path, tokens)) return err;
  return Update(document, tokens, value);
}

}  // namespace hostkit::jsonpath
