#include "answer/key_members.h"

#include <uninorm.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace answer {
namespace {

// The rule on a name's bytes, ASCII letters and digits alone counted.
bool HoldsKeyWord(std::string_view name) {
  // How much of each word the last letters and digits (lower case) match.
  // Both start with the only 'p' they hold, so a mismatch starts over at
  // that letter alone: one pass with no look-back.
  constexpr std::string_view kPsk = "psk", kPreshared = "preshared";
  // Most names hold no 'p' at all: one quick look.
  bool any_p = false;
  for (char c : name) any_p = any_p || (c | 0x20) == 'p';
  if (!any_p) return false;
  size_t psk = 0, preshared = 0;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
    psk = c == kPsk[psk] ? psk + 1 : c == 'p';
    preshared = c == kPreshared[preshared] ? preshared + 1 : c == 'p';
    if (psk == kPsk.size() || preshared == kPreshared.size()) return true;
  }
  return false;
}

}  // namespace

bool IsKeyMember(std::string_view name) {
  if (HoldsKeyWord(name)) return true;
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return false;
  // Compatibility forms read as the letters they stand for: "ＰＳＫ" and
  // "ｐｒｅｓｈａｒｅｄ" are "PSK" and "preshared" to a reader.
  size_t length = 0;
  std::unique_ptr<uint8_t, decltype(&std::free)> folded(
      u8_normalize(UNINORM_NFKC, reinterpret_cast<const uint8_t*>(name.data()), name.size(), nullptr,
                   &length),
      &std::free);
  // A name that is no UTF-8 does not fold: its bytes alone decide.
  if (!folded) return false;
  return HoldsKeyWord(std::string_view(reinterpret_cast<const char*>(folded.get()), length));
}

}  // namespace answer
