#include "vpn/kinds.h"

#include <gtest/gtest.h>

namespace vpn {
namespace {

TEST(KindTest, MapsTypeAndListWords) {
  const Kind* connectionKind = kindByTypeWord("connection");
  ASSERT_NE(connectionKind, nullptr);
  EXPECT_EQ(connectionKind->collectionPath, "/connections");
  EXPECT_EQ(connectionKind->listKey, "ipsec_site_connections");
  EXPECT_EQ(kindByListWord("connections"), connectionKind);
  EXPECT_EQ(kindByTypeWord("ike")->collectionPath, "/ikepolicies");
  EXPECT_EQ(kindByListWord("ipsecs")->collectionPath, "/ipsecpolicies");
  EXPECT_EQ(kindByTypeWord("gateway")->listWord, "gateways");
  for (const char* word : {"ikes", "IKE", "", "foo", "gateway "})
    EXPECT_EQ(kindByTypeWord(word), nullptr) << word;
  for (const char* word : {"ike", "Ikes", ""}) EXPECT_EQ(kindByListWord(word), nullptr) << word;
}

}  // namespace
}  // namespace vpn
