/*
 * Tests that ReadSettings takes each environment input as raw text, under names built from the
 * root command's prefix. ScopedEnv sets or unsets a variable for one test, then ReadSettings is
 * called once and its fields compared. Values are not checked on read, so a bad timeout or an
 * empty key stays as given.
 */
#include "vpn/settings.h"

#include <gtest/gtest.h>

#include "cli/options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using vpn_test::ScopedEnv;

TEST(SettingsTest, NamesFollowTheRootCommand) {
  for (const char* name : {"ENDPOINT", "TIMEOUT", "OUTPUT", "COLUMNS", "WIDTH", "PSK", "NEW_PSK"}) {
    // Each name gets the "CF_VPN_" prefix, so "PSK" becomes "CF_VPN_PSK".
    EXPECT_EQ(cli::GetCfEnvVarName(name), std::string("CF_VPN_") + name);
  }
  // The exported constants must match the built names, so changing the prefix in one place alone
  // fails here.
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
  // A nullptr value unsets the variable, which reads as nullopt rather than an empty string.
  ScopedEnv new_key(kNewKeyVariable, nullptr);
  // terminal_columns comes from the plain COLUMNS variable, not a prefixed one.
  ScopedEnv columns("COLUMNS", "80");
  const Settings settings = ReadSettings();
  EXPECT_EQ(settings.timeout, "2x");  // checked where a command needs it
  EXPECT_EQ(settings.width, "fit");
  EXPECT_EQ(settings.key, std::optional<std::string>(""));
  EXPECT_EQ(settings.new_key, std::nullopt);
  EXPECT_EQ(settings.terminal_columns, "80");
}

// The inputs of the lower folders are read here too, each into its own place.
TEST(SettingsTest, TheOtherInputsAreReadOnce) {
  ScopedEnv color(kColorVariable, "true");
  ScopedEnv no_color(kNoColorVariable, nullptr);
  ScopedEnv lc_all(kLcAllVariable, "");
  ScopedEnv lc_messages(kLcMessagesVariable, "de_DE.UTF-8");
  ScopedEnv lang(kLangVariable, "ja_JP");
  ScopedEnv home(runtime::kHomeVariable, "/h");
  ScopedEnv cf_home(kCfHomeVariable, "/c");
  ScopedEnv tmp_dir(kTmpDirVariable, "/t");
  const Settings settings = ReadSettings();
  EXPECT_EQ(settings.color.zelcora_color, "true");
  // An unset NO_COLOR reads as empty text, unlike new_key, which keeps unset apart from empty.
  EXPECT_EQ(settings.color.no_color, "");
  EXPECT_EQ(settings.lc_all, "");
  EXPECT_EQ(settings.lc_messages, "de_DE.UTF-8");
  EXPECT_EQ(settings.lang, "ja_JP");
  EXPECT_EQ(settings.home.home, "/h");
  EXPECT_EQ(settings.home.cf_home, "/c");
  EXPECT_EQ(settings.tmp_dir, "/t");
}

}  // namespace
}  // namespace vpn
