// The secrets of a run masked wherever text may leave the process: the
// values it knows (the token, the pre-shared key, a password in a URL)
// wherever they stand, and in a document the value of every member whose
// name says it holds a key.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Stands in every output for a masked value.
inline constexpr std::string_view kRedactionMask = "[PRIVATE DATA HIDDEN]";

// Whether a member named `name` may hold a pre-shared key, however it is
// spelt: its letters and digits, case aside, hold "psk" or "preshared"
// ("PSK", "pre_shared_key", "ike_psk", "preSharedSecret", ...).
bool IsKeyMember(std::string_view name);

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
  // Text: every occurrence of every secret replaced by the mask.
  std::string Mask(std::string_view text) const;
  // A document, in place: the value of every key member (IsKeyMember), at
  // any depth, replaced by the mask, and every secret masked in the other
  // strings and in member names. Returns how many key members it masked.
  size_t Mask(nlohmann::json& document) const;
  size_t Mask(nlohmann::ordered_json& document) const;

 private:
  std::vector<std::string> values_;  // longest first, so a secret inside another is not half-masked
};

// The password of a URL's userinfo ("https://user:PASS@host/..."), or "".
std::string UrlPassword(std::string_view url);

// `text` with the password of `url` masked, as written and decoded.
std::string MaskUrlPassword(std::string_view text, std::string_view url);

}  // namespace base
