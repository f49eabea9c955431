#include "vpn/catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/version.h"

namespace vpn {
namespace {

// Four kinds, each with a list, a view and the three changes.
TEST(CatalogTest, TwentyCommandsOfFourKindsAndFiveFamilies) {
  const std::vector<std::string_view> names = CommandNames();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "ike-create");
  EXPECT_EQ(names.back(), "gateway-update");
  std::set<std::string> want;
  for (std::string kind : {"ike", "ipsec", "connection", "gateway"})
    want.insert({kind, kind + "s", kind + "-create", kind + "-update", kind + "-delete"});
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
}

// The metadata lists the same commands in the same order, each with its own
// usage line, under the vpn namespace.
TEST(CatalogTest, MetadataListsEveryCommandWithItsUsage) {
  const hostkit::PluginMetadata metadata = Metadata();
  EXPECT_EQ(metadata.name, "vpn");
  EXPECT_EQ(metadata.version.major, base::kVersionMajor);
  ASSERT_EQ(metadata.namespaces.size(), 1u);
  EXPECT_EQ(metadata.namespaces[0].name, "vpn");
  const std::vector<std::string_view> names = CommandNames();
  ASSERT_EQ(metadata.commands.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const hostkit::Command& command = metadata.commands[i];
    SCOPED_TRACE(command.name);
    EXPECT_EQ(command.name, names[i]);
    EXPECT_EQ(command.name_space, "vpn");
    EXPECT_EQ(command.alias, "");
    EXPECT_FALSE(command.description.empty());
    EXPECT_EQ(CommandUsage(names[i]), command.usage);
    EXPECT_TRUE(command.usage.starts_with("zelcora vpn " + command.name)) << command.usage;
    EXPECT_FALSE(command.flags.has_value());
  }
}

TEST(CatalogTest, UsageLines) {
  EXPECT_EQ(CommandUsage("gateway"), "zelcora vpn gateway NAME");
  EXPECT_EQ(CommandUsage("gateway-delete"), "zelcora vpn gateway-delete");
  EXPECT_EQ(CommandUsage("gateway-create"),
            "zelcora vpn gateway-create NAME -t TYPE [-gateway_ip GATEWAY_IP] [-subnets SUBNETS]");
  // Only a command's exact name has a usage line.
  for (const char* name : {"", "vpn", "Gateway", "gateway ", "gateway-list", "zelcora vpn gateway"})
    EXPECT_EQ(CommandUsage(name), std::nullopt) << name;
}

}  // namespace
}  // namespace vpn
