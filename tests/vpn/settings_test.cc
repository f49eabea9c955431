#include "vpn/settings.h"

#include <gtest/gtest.h>

#include "cli/options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using vpn_test::ScopedEnv;

TEST(SettingsTest, NamesFollowTheRootCommand) {
  for (const char* name : {"ENDPOINT", "TIMEOUT", "OUTPUT", "COLUMNS", "WIDTH", "PSK", "NEW_PSK"}) {
    EXPECT_EQ(cli::GetCfEnvVarName(name), std::string("CF_VPN_") + name);
  }
  EXPECT_EQ(cli::GetCfEnvVarName("ENDPOINT"), kEndpointVariable);
  EXPECT_EQ(cli::GetCfEnvVarName("TIMEOUT"), kTimeoutVariable);
  EXPECT_EQ(cli::GetCfEnvVarName("COLUMNS"), kColumnsVariable);
  EXPECT_EQ(cli::GetCfEnvVarName("WIDTH"), kWidthVariable);
  EXPECT_EQ(cli::GetCfEnvVarName("PSK"), kKeyVariable);
  EXPECT_EQ(cli::GetCfEnvVarName("NEW_PSK"), kNewKeyVariable);
}

TEST(SettingsTest, ReadAsSetAndCheckedLater) {
  ScopedEnv timeout(kTimeoutVariable, "2x");
  ScopedEnv width(kWidthVariable, "fit");
  ScopedEnv key(kKeyVariable, "");  // set but empty: refused later, not taken for unset
  ScopedEnv new_key(kNewKeyVariable, nullptr);
  ScopedEnv columns("COLUMNS", "80");
  const Settings settings = ReadSettings();
  EXPECT_EQ(settings.timeout, "2x");  // checked where a command needs it
  EXPECT_EQ(settings.width, "fit");
  EXPECT_EQ(settings.key, std::optional<std::string>(""));
  EXPECT_EQ(settings.new_key, std::nullopt);
  EXPECT_EQ(settings.terminal_columns, "80");
}

}  // namespace
}  // namespace vpn
