// Which members of the service's objects hold a pre-shared key: their
// values are never shown, in a table, a JSON document or a trace.
#pragma once

#include <string_view>

namespace answer {

// Whether a member named `name` may hold a pre-shared key, however it is
// spelt: its letters and digits, case aside and compatibility forms folded
// (NFKC: full-width "ＰＳＫ" is "PSK"), hold "psk" or "preshared" ("PSK",
// "pre_shared_key", "ike_psk", "preSharedSecret", ...).
bool IsKeyMember(std::string_view name);

}  // namespace answer
