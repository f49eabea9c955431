#include "vpn/mistakes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vpn {
namespace {

using Names = std::vector<std::string_view>;

// The commands within two edits, all of the least distance in the
// catalogue's order; none for a command's own name, a word far from all or
// one cut short after its "-".
TEST(NearestCommandsTest, TheCommandsOfTheLeastDistanceWithinTwoEdits) {
  EXPECT_EQ(NearestCommands("connectoins"), Names{"connections"});
  EXPECT_EQ(NearestCommands("ike-craete"), Names{"ike-create"});
  EXPECT_EQ(NearestCommands("IKES"), Names{"ikes"});
  EXPECT_EQ(NearestCommands("ipsecc"), (Names{"ipsecs", "ipsec"}));
  EXPECT_EQ(NearestCommands("gatway"), Names{"gateway"});
  EXPECT_EQ(NearestCommands("ikes"), Names{});
  EXPECT_EQ(NearestCommands("networks"), Names{});
  EXPECT_EQ(NearestCommands(""), Names{});
  EXPECT_EQ(NearestCommands("vpn-connections"), Names{});
  EXPECT_EQ(NearestCommands("ike-"), Names{});
}

}  // namespace
}  // namespace vpn
