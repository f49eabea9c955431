/*
 * Tests the CoreConfig built by NewCoreConfig. It reads the host config.json under HostDir() on
 * first use, or creates a default file with private modes. Key names are matched in any case, a
 * wrong type empties only its field, and an invalid file is never overwritten. Every problem goes
 * to the handler, which Make collects into errors_. Each Make builds a fresh instance over the
 * same directories, so a second Make re-reads what the first wrote. Login values come from the cf
 * file written by WriteCF.
 */
#include "runtime/host_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "base/deployment.h"
#include "fixture.h"

namespace runtime {
namespace {

using runtime_test::HomeTest;
using runtime_test::Mode;
using runtime_test::ReadFile;
using runtime_test::WriteFile;

class HostConfigTest : public HomeTest {
 protected:
  std::unique_ptr<CoreConfig> Make() {
    return NewCoreConfig(ResolveHomeDirs(Variables()),
                         [this](const base::Error& e) { errors_.push_back(e.Message()); });
  }
  // members must begin with a comma, since it is appended after ConfigVersion.
  void WriteCF(const std::string& members) { WriteFile(CfFile(), "{\"ConfigVersion\": 3" + members + "}"); }
  std::vector<std::string> errors_;
};

TEST_F(HostConfigTest, FirstReadCreatesTheDefaultFile) {
  auto config = Make();
  EXPECT_EQ(config->Locale(), "");
  // The default file lists every field in a fixed order, with one repository at
  // base::kPluginRepoUrl.
  EXPECT_EQ(ReadFile(HostFile()), std::string(R"({
  "CliInfoEndpoint": "",
  "CliDownloadPage": "",
  "CliLatestVersion": "",
  "MinCliVersion": "",
  "MinRecommendedCliVersion": "",
  "PluginRepos": [
    {
      "Name": "Zelcora",
      "Url": ")") + std::string(base::kPluginRepoUrl) +
                                      R"("
    }
  ],
  "Locale": ""
})");
  EXPECT_EQ(Mode(HostFile()), 0600u);
  EXPECT_EQ(Mode(HostDir()), 0700u);
  EXPECT_EQ(Mode(Root() + "/zhome"), 0700u);
  EXPECT_TRUE(errors_.empty());
}

// Login values come only from the cf file, so reading them neither loads nor creates the host
// file.
TEST_F(HostConfigTest, DelegatedValuesNeverTouchTheHostFile) {
  auto config = Make();
  EXPECT_FALSE(config->IsLoggedIn());
  EXPECT_EQ(config->LoginState().AccessToken(), "");
  EXPECT_EQ(config->LoginState().Username(), "");
  EXPECT_EQ(config->LoginState().SpaceFields().guid, "");
  EXPECT_FALSE(std::filesystem::exists(HostFile()));
  EXPECT_TRUE(errors_.empty());
}

// Empty addresses read back as the base defaults, but a save writes "" again. The file had no
// PluginRepos, so null is written back with the other seven keys.
TEST_F(HostConfigTest, DefaultAddressesAreNeverStored) {
  WriteFile(HostFile(), R"({"CliInfoEndpoint": "", "Locale": "fr_FR"})");
  auto config = Make();
  EXPECT_EQ(config->CliInfoEndpoint(), base::kCliInfoEndpoint);
  EXPECT_EQ(config->CliDownloadPage(), base::kCliDownloadPage);
  config->SetCliLatestVersion("6.1");
  auto written = nlohmann::ordered_json::parse(ReadFile(HostFile()));
  EXPECT_EQ(written["CliInfoEndpoint"], "");
  EXPECT_EQ(written["CliDownloadPage"], "");
  EXPECT_EQ(written["CliLatestVersion"], "6.1");
  EXPECT_EQ(written["Locale"], "fr_FR");
  EXPECT_TRUE(written["PluginRepos"].is_null());  // never set
  EXPECT_EQ(written.size(), 7u);
}

TEST_F(HostConfigTest, KeysInAnyCaseAndAWrongTypeEmptiesOnlyItsField) {
  const std::string content =
      R"({"locale": "de_DE", "MINCLIVERSION": 5, "pluginrepos": [{"name": "a", "URL": "u"}], "Other": 1})";
  WriteFile(HostFile(), content);
  auto config = Make();
  EXPECT_EQ(config->Locale(), "de_DE");
  EXPECT_EQ(config->MinCliVersion(), "");
  EXPECT_EQ(config->PluginRepos(), (std::vector<PluginRepo>{{"a", "u"}}));
  // The wrong type empties MinCliVersion and reports a message naming the field. Nothing is saved,
  // so the file keeps its odd casing and its extra key.
  EXPECT_EQ(errors_, std::vector<std::string>{
                         "json: cannot unmarshal number into field MinCliVersion of type string"});
  EXPECT_EQ(ReadFile(HostFile()), content);
}

TEST_F(HostConfigTest, InvalidFileIsReportedOnceAndNeverOverwritten) {
  WriteFile(HostFile(), "{oops");
  auto config = Make();
  EXPECT_EQ(config->Locale(), "");
  EXPECT_EQ(config->CliInfoEndpoint(), base::kCliInfoEndpoint);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("parse error at line 1, column 2", 0), 0u) << errors_[0];

  // An invalid file is reported once at load. A later change is kept in memory, but saving is
  // refused and reported a second time.
  config->SetLocale("en_US");
  EXPECT_EQ(config->Locale(), "en_US");  // kept in memory
  EXPECT_EQ(ReadFile(HostFile()), "{oops");
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1].rfind("cannot update " + HostFile() + ": parse error", 0), 0u) << errors_[1];
}

TEST_F(HostConfigTest, UnreadableFileAndFailedCreationAreReported) {
  std::filesystem::create_directories(HostFile());
  EXPECT_EQ(Make()->Locale(), "");
  EXPECT_EQ(errors_, std::vector<std::string>{"read " + HostFile() + ": is a directory"});

  errors_.clear();
  std::filesystem::remove(HostFile());
  std::filesystem::remove(HostDir());
  // With HostDir a dangling link, the default cannot be created, yet its repository stays in
  // memory.
  std::filesystem::create_directory_symlink(Root() + "/gone/dir",
                                            HostDir());  // dangling: the file is missing
  auto config = Make();
  EXPECT_EQ(config->Locale(), "");
  EXPECT_EQ(config->PluginRepos().size(), 1u);  // the default record stays in memory
  EXPECT_EQ(errors_, std::vector<std::string>{"mkdir " + HostDir() + ": file exists"});
}

TEST_F(HostConfigTest, LoadIsAttemptedOnceEvenWhenTheHandlerThrows) {
  WriteFile(HostFile(), "[");
  int calls = 0;
  auto config = NewCoreConfig(ResolveHomeDirs(Variables()), [&](const base::Error& e) {
    ++calls;
    throw std::runtime_error(e.Message());
  });
  // The handler throws out of the first read. The second read does not retry the load, and calls
  // stays 1.
  EXPECT_THROW(config->Locale(), std::runtime_error);
  EXPECT_EQ(config->Locale(), "");
  EXPECT_EQ(calls, 1);
}

TEST_F(HostConfigTest, PluginRepos) {
  auto config = Make();
  auto [found, ok] = config->PluginRepo("zelcora");
  EXPECT_TRUE(ok);
  EXPECT_EQ(found.name, "Zelcora");
  EXPECT_FALSE(config->PluginRepo("zelcor").second);

  // Lookup folds Unicode case: "Ärger" matches "äRGER", and the Kelvin sign matches "KEY".
  config->SetPluginRepo({"Ärger", "u1"});
  config->SetPluginRepo({"\u212Aey", "u2"});  // KELVIN SIGN folds with k
  EXPECT_EQ(config->PluginRepo("äRGER").first.url, "u1");
  EXPECT_EQ(config->PluginRepo("KEY").first.url, "u2");

  // Setting "ZELCORA" adds a fourth entry beside "Zelcora". UnSetPluginRepo then removes only
  // "Zelcora", the first match, and an unknown name changes nothing.
  config->SetPluginRepo({"ZELCORA", "second"});
  EXPECT_EQ(config->PluginRepos().size(), 4u);
  config->UnSetPluginRepo("zElCoRa");
  EXPECT_EQ(config->PluginRepos(),
            (std::vector<PluginRepo>{{"Ärger", "u1"}, {"\u212Aey", "u2"}, {"ZELCORA", "second"}}));
  config->UnSetPluginRepo("none");
  EXPECT_EQ(Make()->PluginRepos(), config->PluginRepos());  // every change was written
  EXPECT_TRUE(errors_.empty());
}

TEST_F(HostConfigTest, IsMinCliVersion) {
  auto config = Make();
  // With no minimum set, any version passes. After the change, "6.10.0" counts as equal to "6.10".
  for (const char* v : {"", "0", "0.0.1", "10"}) EXPECT_TRUE(config->IsMinCliVersion(v)) << v;
  config->SetMinCliVersion("6.10");
  EXPECT_FALSE(config->IsMinCliVersion("6.9"));
  EXPECT_TRUE(config->IsMinCliVersion("6.10.0"));
  EXPECT_TRUE(config->IsMinCliVersion("6.11"));
}

TEST_F(HostConfigTest, DerivedLoginValues) {
  WriteCF(R"(, "LoggregatorEndPoint": "wss://loggregator.loggregator.example.com:443",
             "DopplerEndPoint": "wss://elsewhere", "ApiVersion": "2.1", "Target": "",
             "OrganizationFields": {"Guid": "o", "Name": ""}, "SpaceFields": {"Guid": "s", "Name": "dev"},
             "AccessToken": "bearer not-a-jwt")");
  auto config = Make();
  // The Doppler address comes from the loggregator one, with only the first "loggregator" label
  // replaced, and the given DopplerEndPoint is ignored. An empty Target gives no API endpoint. The
  // organisation, with an empty name, does not count, while the space does. A token that is not a
  // JWT still counts as logged in, with no username.
  EXPECT_EQ(config->DopplerEndpoint(), "wss://doppler.loggregator.example.com:443");
  EXPECT_FALSE(config->HasAPIEndpoint());
  EXPECT_EQ(config->LoginState().ApiVersion(), "2.1");
  EXPECT_FALSE(config->HasOrganization());
  EXPECT_TRUE(config->HasSpace());
  EXPECT_TRUE(config->IsLoggedIn());
  EXPECT_EQ(config->LoginState().Username(), "");

  config->LoginState().SetApiEndpoint("https://api");
  EXPECT_TRUE(config->HasAPIEndpoint());
}

TEST_F(HostConfigTest, ConcurrentWritersLoseNothing) {
  auto config = Make();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&config, t] {
      for (int i = 0; i < 20; ++i) {
        config->SetPluginRepo({std::string("r").append(std::to_string(t)), std::to_string(i)});
        (void)config->Locale();
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads × 20 calls use distinct names r0..r3 with 20 urls each, so 80 entries plus the
  // default give 81. Re-reading from disk finds all 81.
  EXPECT_EQ(config->PluginRepos().size(), 81u);
  EXPECT_EQ(Make()->PluginRepos().size(), 81u);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace runtime
