#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cli {
namespace {

TEST(TrimmedCommandTest, RemovesEveryVpnDash) {
  const std::pair<const char*, const char*> cases[] = {
      {"vpn-show", "show"},
      {"vpn-vpn-show", "show"},
      {"vpn-", ""},
      {"show", "show"},
      {"vpnvpn-x", "vpnx"},
      {"vpvpn-n-x", "vpn-x"},
      {"vpn-create-now", "create-now"},
      {"VPN-show", "VPN-show"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(GetTrimmedCommand(in), out) << in;
}

TEST(RewriteTest, SplitsTheCommandNameAtTheFirstDash) {
  struct Case {
    std::vector<std::string> line;
    std::vector<std::string> args;
    std::string family;
  };
  const Case cases[] = {
      {{"ikes"}, {"vpn-show", "ikes"}, "show"},
      {{"ike", "NAME"}, {"vpn-show", "ike", "NAME"}, "show"},
      {{"ike-create", "NAME", "-g", "GW"}, {"vpn-create", "ike", "NAME", "-g", "GW"}, "create"},
      {{"connection-delete", "NAME"}, {"vpn-delete", "connection", "NAME"}, "delete"},
      {{"gateway-update", "NAME", "-t", "T"}, {"vpn-update", "gateway", "NAME", "-t", "T"}, "update"},
      {{"ike-foo"}, {"vpn-foo", "ike"}, "foo"},
      {{"x-vpn-show"}, {"vpn-vpn-show", "x"}, "show"},
      {{"ike-"}, {"vpn-", "ike"}, ""},
      {{"connection-create-now"}, {"vpn-create-now", "connection"}, "create-now"},
      {{"-create", "N"}, {"vpn-create", "", "N"}, "create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line[0]);
    auto args = RewriteCommandLine(c.line);
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(GetTrimmedCommand(args[0]), c.family);
  }
}

}  // namespace
}  // namespace cli
