// The secrets of a run masked wherever text may leave the process: the
// values it knows (the token, the pre-shared key, a password in a URL)
// wherever they stand, in every spelling JSON may give them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Stands in every output for a masked value.
inline constexpr std::string_view kRedactionMask = "[PRIVATE DATA HIDDEN]";

// Secrets of four characters and more are masked wherever they stand, in
// every spelling a JSON writer may give them (escapes "\u00e9", "\/", "\"",
// "\n", surrogate pairs), the whole escaped run replaced by one mask, and
// touching runs by one mask together. Shorter ones would give themselves
// away inside other text ("g[...]tew[...]y-1" for "a"): they are masked only
// where they stand whole, as a whole text, between the quotes of a JSON
// string, or between the ":" and the "@" of a URL's userinfo.
class Secrets {
 public:
  // Empty values are not secrets.
  void Add(std::string_view value);
  // The password of `url` (UrlPassword), as written, with its "%XX" escapes
  // decoded, and as a quoted URL shows it: a service or an error may echo
  // any of them.
  void AddUrlPassword(std::string_view url);
  bool Empty() const { return patterns_.empty(); }

  // Whether `text` holds any of the secrets.
  bool Within(std::string_view text) const;
  // Whether the number `token` has the value of a secret that reads as a
  // number: a service may echo a numeric key as a JSON number, in any
  // spelling ("12.0", "1.2e1" and 12.000000000000001 for "12").
  bool NumberMatches(std::string_view token) const;
  // The same with either sign: a number that shows a numeric secret's
  // digits ("-12" and "-1.2e1" for "12"), which is masked wherever it stands.
  bool NumberShowsSecret(std::string_view token) const;
  // Whether a secret reads as a number.
  bool AnyNumber() const { return !numbers_.empty(); }
  // Text: every occurrence of every secret replaced by the mask.
  std::string Mask(std::string_view text) const;

 private:
  struct Pattern {
    std::u32string units;        // the characters; a byte that is no UTF-8 as a unit of its own
    std::vector<uint32_t> fail;  // the longest proper prefix that is also a suffix, per length
    size_t lead = 0;             // units matched before the masked part and kept
    size_t trail = 0;            // units matched after it and kept
    bool whole_only = false;
  };
  void AddPattern(std::string_view text, size_t lead, size_t trail, bool whole_only);
  template <typename Sink>
  void Scan(std::string_view text, bool decode_escapes, Sink& sink) const;
  // Where a match may start at `pos` or after it, or text.size().
  size_t NextStart(std::string_view text, size_t pos) const;
  std::string MaskPass(std::string_view text, bool decode_escapes) const;
  bool ReadAsWrittenToo(std::string_view text) const;

  std::vector<Pattern> patterns_;
  // The secrets that read as a decimal number, and their values as a
  // reader of JSON takes them (not finite: compared by their digits alone).
  std::vector<std::string> numbers_;
  std::vector<double> number_values_;
  bool starts_[256] = {};    // the first bytes a match may start with
  std::string start_bytes_;  // the same, one each
  // The first two bytes a match may start with, as written (a backslash
  // second always may): a cheap test that passes over most first bytes.
  std::bitset<size_t{256} * 256> pairs_;
  size_t longest_ = 0;  // units of the longest pattern
  // Units of the shortest pattern: every unit takes a byte at least, as
  // written or escaped, so a shorter text holds no secret.
  size_t shortest_ = SIZE_MAX;
  bool backslash_ = false;  // a secret holds a backslash: the text is also read as written
};

// The password of a URL's userinfo ("https://user:PASS@host/..."), or "".
std::string UrlPassword(std::string_view url);

// `text` with the password of `url` masked, as written and decoded.
std::string MaskUrlPassword(std::string_view text, std::string_view url);

}  // namespace base
