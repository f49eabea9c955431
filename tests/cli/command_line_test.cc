/*
 * Checks SplitCommandName, which splits a command name at its first dash into a resource and a
 * family. A name without a dash becomes the resource with the family "show". Every lowercase
 * "vpn-" after the dash is removed, and the rest stays whole, dashes included.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

TEST(CommandNameTest, SplitsAtTheFirstDashAndDropsEveryVpnDash) {
  struct Case {
    std::string name;
    std::string resource;
    std::string family;
  };
  // Removal takes one pass: "a-vpvpn-n-x" loses its inner "vpn-" and gives "vpn-x", which is not
  // searched again, while upper-case "VPN-" stays.
  const Case cases[] = {
      {"ikes", "ikes", "show"},
      {"ike", "ike", "show"},
      {"ike-create", "ike", "create"},
      {"connection-delete", "connection", "delete"},
      {"gateway-update", "gateway", "update"},
      {"ike-foo", "ike", "foo"},
      {"x-vpn-show", "x", "show"},
      {"x-vpn-vpn-show", "x", "show"},
      {"ike-", "ike", ""},
      {"ike-vpn-", "ike", ""},
      {"connection-create-now", "connection", "create-now"},
      {"-create", "", "create"},
      {"a-vpnvpn-x", "a", "vpnx"},
      {"a-vpvpn-n-x", "a", "vpn-x"},
      {"a-VPN-show", "a", "VPN-show"},
      {"", "", "show"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandWords words = SplitCommandName(c.name);
    EXPECT_EQ(words.resource, c.resource);
    EXPECT_EQ(words.family, c.family);
  }
}

}  // namespace
}  // namespace cli
