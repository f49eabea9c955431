#include "base/secrets.h"

#include <algorithm>

namespace base {
namespace {

bool Contains(std::string_view text, const std::vector<std::string>& values) {
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& v) { return text.find(v) != std::string_view::npos; });
}

// Without recursion, so that no nesting depth can exhaust the stack.
template <typename Json>
void MaskDocument(const Secrets& secrets, const std::vector<std::string>& values, Json& root) {
  std::vector<Json*> open{&root};
  while (!open.empty()) {
    Json* value = open.back();
    open.pop_back();
    if (value->is_string()) {
      auto& text = value->template get_ref<std::string&>();
      if (Contains(text, values)) text = secrets.Mask(text);
    } else if (value->is_array()) {
      for (auto& element : *value) open.push_back(&element);
    } else if (value->is_object()) {
      bool renamed = false;
      for (auto it = value->begin(); it != value->end(); ++it) {
        renamed = renamed || Contains(it.key(), values);
        open.push_back(&it.value());
      }
      if (!renamed) continue;
      // A member name holding a secret: rebuild the object under masked names.
      Json masked = Json::object();
      for (auto it = value->begin(); it != value->end(); ++it)
        masked[secrets.Mask(it.key())] = std::move(it.value());
      *value = std::move(masked);
      for (auto it = value->begin(); it != value->end(); ++it) open.push_back(&it.value());
    }
  }
}

}  // namespace

void Secrets::Add(std::string_view value) {
  if (value.empty() || std::find(values_.begin(), values_.end(), value) != values_.end()) return;
  values_.emplace_back(value);
  std::stable_sort(values_.begin(), values_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Secrets::AddUrlPassword(std::string_view url) {
  const std::string password = UrlPassword(url);
  Add(password);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  for (size_t i = 0; i < password.size(); ++i) {
    if (password[i] == '%' && i + 2 < password.size() && hex(password[i + 1]) >= 0 &&
        hex(password[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(password[i + 1]) * 16 + hex(password[i + 2]));
      i += 2;
    } else {
      decoded += password[i];
    }
  }
  Add(decoded);
}

bool Secrets::Within(std::string_view text) const { return Contains(text, values_); }

std::string Secrets::Mask(std::string_view text) const {
  if (values_.empty()) return std::string(text);
  // The next occurrence of each secret, found again only once passed, so
  // the text is scanned about once per secret.
  std::vector<size_t> next(values_.size());
  for (size_t k = 0; k < values_.size(); ++k) next[k] = text.find(values_[k]);
  std::string out;
  size_t i = 0;
  while (true) {
    size_t best = std::string_view::npos;
    size_t best_len = 0;
    for (size_t k = 0; k < values_.size(); ++k) {
      if (next[k] != std::string_view::npos && next[k] < i) next[k] = text.find(values_[k], i);
      // Longest first: on a tie the earlier (longer) secret wins.
      if (next[k] < best) {
        best = next[k];
        best_len = values_[k].size();
      }
    }
    if (best == std::string_view::npos) break;
    out.append(text.substr(i, best - i));
    out += kRedactionMask;
    i = best + best_len;
  }
  out.append(text.substr(i));
  return out;
}

void Secrets::Mask(nlohmann::json& value) const {
  if (!values_.empty()) MaskDocument(*this, values_, value);
}

std::string UrlPassword(std::string_view url) {
  size_t start = url.find("://");
  if (start == std::string_view::npos) return "";
  std::string_view rest = url.substr(start + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return "";
  std::string_view userinfo = authority.substr(0, at);
  size_t colon = userinfo.find(':');
  return colon == std::string_view::npos ? "" : std::string(userinfo.substr(colon + 1));
}

}  // namespace base
