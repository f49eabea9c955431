#include "answer/key_members.h"

#include <gtest/gtest.h>

namespace answer {
namespace {

TEST(IsKeyMemberTest, AnySpellingOfThePreSharedKey) {
  for (const char* name :
       {"psk", "PSK", "Psk", "pre_shared_key", "preSharedKey", "Pre-Shared-Key", "pre shared key",
        "PRESHAREDKEY", "_psk_", "ike_psk", "psk_hint", "pre_shared_secret", "p\xc3\xa9sk"}) {
    EXPECT_TRUE(IsKeyMember(name)) << name;
  }
  for (const char* name : {"", "auth_mode", "ps", "shared_key", "p_s_x", "pre", "peer_id", "presharing"}) {
    EXPECT_FALSE(IsKeyMember(name)) << name;
  }
  // A word broken off by another start of one, or by a letter that differs.
  for (const char* name : {"ppsk", "pspsk", "prepreshared", "ppreshared", "preshpsk", "pre-share-d"}) {
    EXPECT_TRUE(IsKeyMember(name)) << name;
  }
  for (const char* name : {"prsk", "spk", "presh4red", "pres_psx", "preshare"}) {
    EXPECT_FALSE(IsKeyMember(name)) << name;
  }
}

// Compatibility forms read as the letters they stand for.
TEST(IsKeyMemberTest, CompatibilityFormsAreFolded) {
  for (const char* name : {"\uFF30\uFF33\uFF2B", "\uFF50\uFF53\uFF4B_hint", "pre\u017Fhared",
                           "\u24DF\u24E2\u24DA", "ike_\uFF50sk", "\U0001D429\U0001D42C\U0001D424"}) {
    EXPECT_TRUE(IsKeyMember(name)) << name;
  }
  // Other letters outside ASCII, and bytes that are no UTF-8, fold to nothing new.
  for (const char* name : {"\u00e9t\u00e9", "\uFF30\uFF33", "\xFFpre\xC3", "\u0440sk"}) {
    EXPECT_FALSE(IsKeyMember(name)) << name;
  }
}

}  // namespace
}  // namespace answer
