// The secrets a run knows (the token, the pre-shared key, a password in a
// URL), masked by value wherever text may leave the process.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Stands in every output for a masked value.
inline constexpr std::string_view kRedactionMask = "[PRIVATE DATA HIDDEN]";

class Secrets {
 public:
  // Empty values are not secrets.
  void Add(std::string_view value);
  // The password of `url` (UrlPassword), as written and with its "%XX"
  // escapes decoded: a service may echo either.
  void AddUrlPassword(std::string_view url);
  bool Empty() const { return values_.empty(); }

  // Whether `text` holds any of the secrets.
  bool Within(std::string_view text) const;
  // `text` with every occurrence of every secret replaced by the mask.
  std::string Mask(std::string_view text) const;
  // The same for every string (and member name) of a document, in place.
  void Mask(nlohmann::json& value) const;

 private:
  std::vector<std::string> values_;  // longest first, so a secret inside another is not half-masked
};

// The password of a URL's userinfo ("https://user:PASS@host/..."), or "".
std::string UrlPassword(std::string_view url);

}  // namespace base
