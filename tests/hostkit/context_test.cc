/*
 * Checks the plugin context NewPluginContext builds over the fixture's home directories: where its
 * directory and settings file sit, what it reports with and without a Cloud Foundry login file,
 * and how a malformed host file reaches the error handler. Files are read on first use, not when
 * the context is built.
 */
#include "hostkit/context.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "hostkit/settings.h"
#include "runtime/fixture.h"

namespace hostkit {
namespace {

using runtime_test::HomeTest;
using runtime_test::ReadFile;
using runtime_test::WriteFile;

class ContextTest : public HomeTest {
 protected:
  // Resolves the home directories from the fixture's current variables on every call, so files a
  // test writes before calling this are the ones the new context sees.
  std::unique_ptr<PluginContext> NewContext(const std::string& plugin_name) const {
    return NewPluginContext(plugin_name, runtime::ResolveHomeDirs(Variables()));
  }
};

TEST_F(ContextTest, PluginDirectoryAndItsSettingsStore) {
  auto context = NewContext("P");
  const std::string dir = Root() + "/zhome/.zelcora/plugins/P";
  EXPECT_EQ(context->PluginDirectory(), dir);
  // Building the context and asking for its directory create nothing on disk; only using the
  // settings store does.
  EXPECT_FALSE(std::filesystem::exists(Root() + "/zhome"));  // nothing loaded yet

  // Set returns an empty error on success, which converts to false, and the store is then written
  // as two-space indented JSON with no trailing newline.
  ASSERT_FALSE(context->GetPluginConfig().Set("k", "v"));
  EXPECT_EQ(&context->GetPluginConfig(), &context->GetPluginConfig());
  EXPECT_EQ(context->GetPluginConfig().GetString("k").first, "v");
  EXPECT_EQ(ReadFile(dir + "/config.json"), "{\n  \"k\": \"v\"\n}");
}

TEST_F(ContextTest, NoLoginGivesEmptyValuesWithoutError) {
  auto context = NewContext("vpn");
  EXPECT_FALSE(context->IsLoggedIn());
  EXPECT_EQ(context->AccessToken(), "");
  EXPECT_EQ(context->Username(), "");
  EXPECT_EQ(context->CurrentSpace().guid, "");
  EXPECT_FALSE(context->HasAPIEndpoint());
}

TEST_F(ContextTest, LoginStateComesFromTheCloudFoundryFile) {
  WriteFile(CfFile(), R"({"ConfigVersion": 3, "Target": "https://api.example.com", "ApiVersion": "2",
    "OrganizationFields": {"Guid": "o", "Name": "org", "QuotaDefinition": {"name": "q", "memory_limit": 10,
      "instance_memory_limit": 20, "total_routes": 30, "total_services": 40, "non_basic_services_allowed": true}},
    "SpaceFields": {"Guid": "s", "Name": "dev", "AllowSSH": true}})");
  auto context = NewContext("vpn");
  EXPECT_EQ(context->ApiEndpoint(), "https://api.example.com");
  EXPECT_TRUE(context->HasAPIEndpoint());
  EXPECT_EQ(context->CurrentSpace(), (Space{"s", "dev", false}));  // AllowSSH is never passed on
  EXPECT_EQ(context->CurrentOrg(),
            (Organization{"o", "org", runtime::QuotaFields{"", "q", 10, 20, 30, 40, true}}));
  EXPECT_TRUE(context->HasOrganization());
  EXPECT_TRUE(context->HasSpace());
}

// The failure surfaces only when an accessor such as Locale first loads the file: the default
// handler throws, a null handler swallows it, and a custom handler receives it once per context.
TEST_F(ContextTest, ConfigurationErrorsReachTheHandler) {
  WriteFile(HostFile(), "{oops");
  const std::string prefix = "Configuration error: parse error at line 1, column 2";

  auto by_default = NewContext("vpn");
  try {
    by_default->Locale();
    ADD_FAILURE() << "no abort";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
  }

  auto silenced = NewContext("vpn");
  silenced->SetErrorHandler(nullptr);
  EXPECT_EQ(silenced->Locale(), "");

  auto collecting = NewContext("vpn");
  std::vector<std::string> seen;
  collecting->SetErrorHandler([&](const base::Error& e) { seen.push_back(e.Message()); });
  EXPECT_EQ(collecting->Locale(), "");
  EXPECT_EQ(collecting->Locale(), "");  // loaded once, reported once
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind(prefix, 0), 0u) << seen[0];
  EXPECT_EQ(ReadFile(HostFile()), "{oops");
}

}  // namespace
}  // namespace hostkit
