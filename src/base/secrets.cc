#include "base/secrets.h"

#include <algorithm>

#include "base/json_walk.h"
#include "base/strings.h"

namespace base {
namespace {

template <typename Json>
size_t MaskDocument(const Secrets& secrets, Json& root) {
  size_t keys = 0;
  WalkJson(root, [&](Json& value, const JsonPlace&) {
    if (value.is_string()) {
      auto& text = value.template get_ref<std::string&>();
      if (secrets.Within(text)) text = secrets.Mask(text);
    } else if (value.is_object()) {
      // Key members are found by the names as written, before any is masked.
      bool renamed = false;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (IsKeyMember(it.key())) {
          it.value() = std::string(kRedactionMask);
          ++keys;
        }
        renamed = renamed || secrets.Within(it.key());
      }
      if (renamed) {
        // A member name holding a secret: the object again under masked names.
        Json masked = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
          masked[secrets.Mask(it.key())] = std::move(it.value());
        value = std::move(masked);
      }
    }
    return WalkStep::Into;
  });
  return keys;
}

}  // namespace

bool IsKeyMember(std::string_view name) {
  // The last letters and digits seen, lower case, newest at the end.
  constexpr std::string_view kPsk = "psk", kPreshared = "preshared";
  char seen[kPreshared.size()] = {};
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
    std::copy(seen + 1, std::end(seen), seen);
    seen[kPreshared.size() - 1] = c;
    const std::string_view last(seen, kPreshared.size());
    if (last.ends_with(kPsk) || last == kPreshared) return true;
  }
  return false;
}

void Secrets::Add(std::string_view value) {
  if (value.empty() || std::find(values_.begin(), values_.end(), value) != values_.end()) return;
  values_.emplace_back(value);
  std::stable_sort(values_.begin(), values_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Secrets::AddUrlPassword(std::string_view url) {
  const std::string password = UrlPassword(url);
  Add(password);
  std::string decoded;
  for (size_t i = 0; i < password.size(); ++i) {
    if (password[i] == '%' && i + 2 < password.size() && HexDigitValue(password[i + 1]) >= 0 &&
        HexDigitValue(password[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigitValue(password[i + 1]) * 16 + HexDigitValue(password[i + 2]));
      i += 2;
    } else {
      decoded += password[i];
    }
  }
  Add(decoded);
}

bool Secrets::Within(std::string_view text) const {
  return std::any_of(values_.begin(), values_.end(),
                     [&](const std::string& v) { return text.find(v) != std::string_view::npos; });
}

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

size_t Secrets::Mask(nlohmann::json& document) const { return MaskDocument(*this, document); }

size_t Secrets::Mask(nlohmann::ordered_json& document) const { return MaskDocument(*this, document); }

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

std::string MaskUrlPassword(std::string_view text, std::string_view url) {
  Secrets secrets;
  secrets.AddUrlPassword(url);
  return secrets.Mask(text);
}

}  // namespace base
