/*
 * Checks the lookup of resource kinds by singular type word and plural list word: both reach the
 * same Kind with its collection path, matching is exact and case-sensitive, and unknown, empty or
 * padded words give null.
 */
#include "vpn/kinds.h"

#include <gtest/gtest.h>

namespace vpn {
namespace {

TEST(KindTest, MapsTypeAndListWords) {
  const Kind* connection_kind = KindByTypeWord("connection");
  ASSERT_NE(connection_kind, nullptr);
  EXPECT_EQ(connection_kind->collection_path, "/connections");
  EXPECT_EQ(KindByListWord("connections"), connection_kind);
  EXPECT_EQ(KindByTypeWord("ike")->collection_path, "/ikepolicies");
  EXPECT_EQ(KindByListWord("ipsecs")->collection_path, "/ipsecpolicies");
  EXPECT_EQ(KindByTypeWord("gateway")->list_word, "gateways");
  for (const char* word : {"ikes", "IKE", "", "foo", "gateway "})
    EXPECT_EQ(KindByTypeWord(word), nullptr) << word;
  for (const char* word : {"ike", "Ikes", ""}) EXPECT_EQ(KindByListWord(word), nullptr) << word;
}

}  // namespace
}  // namespace vpn
