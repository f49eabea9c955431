#include "answer/key_members.h"

#include <cstddef>

namespace answer {

bool IsKeyMember(std::string_view name) {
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

}  // namespace answer
