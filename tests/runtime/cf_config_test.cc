#include "runtime/cf_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "fixture.h"
#include "runtime/files.h"

namespace runtime {
namespace {

using runtime_test::HomeTest;
using runtime_test::Mode;
using runtime_test::ReadFile;
using runtime_test::WriteFile;

class CFConfigTest : public HomeTest {
 protected:
  std::unique_ptr<CFConfig> Make() {
    return std::make_unique<CFConfig>(ResolveHomeDirs(Variables()).cf_file,
                                      [this](const base::Error& e) { errors_.push_back(e.Message()); });
  }
  std::vector<std::string> errors_;
};

TEST_F(CFConfigTest, TheFileIsUnderCfHomeWhenSet) {
  EXPECT_EQ(*ResolveHomeDirs(Variables()).cf_file, CfFile());
  HomeVariables empty = Variables();
  empty.cf_home = "";
  EXPECT_EQ(*ResolveHomeDirs(empty).cf_file, Root() + "/home/.cf/config.json");
}

TEST_F(CFConfigTest, WithoutAPathEveryReadReportsWhyAndNothingIsWritten) {
  const base::Error why = base::Error::New("no home directory");
  CFConfig config(why, [this](const base::Error& e) { errors_.push_back(e.Message()); });
  EXPECT_EQ(config.ApiEndpoint(), "");
  EXPECT_EQ(config.SpaceFields().guid, "");
  config.SetApiEndpoint("https://api.example.com");
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], "no home directory");
  EXPECT_NE(errors_[1].find("no home directory"), std::string::npos) << errors_[1];
  EXPECT_EQ(config.ApiEndpoint(), "");
}

TEST_F(CFConfigTest, ReadsKeysInAnyCase) {
  WriteFile(CfFile(), R"({
    "configversion": 3, "TARGET": "https://api.example.com", "apiVersion": "2.1",
    "AuthorizationEndpoint": "https://login", "LoggregatorEndPoint": "wss://log", "uaaendpoint": "https://uaa",
    "AccessToken": "bearer a.b.c", "RefreshToken": "r",
    "OrganizationFields": {"guid": "o-1", "Name": "org", "QuotaDefinition": {
      "guid": "q", "name": "big", "memory_limit": 1024, "instance_memory_limit": -1,
      "total_routes": 9000000000, "total_services": 5, "non_basic_services_allowed": true}},
    "SpaceFields": {"Guid": "s-1", "Name": "dev", "AllowSSH": true},
    "Unknown": [1]})");
  auto cf = Make();
  EXPECT_EQ(cf->ApiEndpoint(), "https://api.example.com");
  EXPECT_EQ(cf->ApiVersion(), "2.1");
  EXPECT_EQ(cf->AuthorizationEndpoint(), "https://login");
  EXPECT_EQ(cf->LoggregatorEndpoint(), "wss://log");
  EXPECT_EQ(cf->UaaEndpoint(), "https://uaa");
  EXPECT_EQ(cf->AccessToken(), "bearer a.b.c");
  EXPECT_EQ(cf->RefreshToken(), "r");
  EXPECT_EQ(cf->OrganizationFields(),
            (OrganizationFields{"o-1", "org", QuotaFields{"q", "big", 1024, -1, 9000000000, 5, true}}));
  EXPECT_EQ(cf->SpaceFields(), (SpaceFields{"s-1", "dev", true}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(CFConfigTest, MissingWrongVersionOrUndecodableFileReadsEmptyWithoutError) {
  for (const char* content : {"", R"({"ConfigVersion": 2, "AccessToken": "bearer x"})",
                              R"({"ConfigVersion": "3", "AccessToken": "bearer x"})", "{not json", "[1]"}) {
    std::filesystem::remove(CfFile());
    if (*content) WriteFile(CfFile(), content);
    auto cf = Make();
    EXPECT_EQ(cf->AccessToken(), "") << content;
    EXPECT_EQ(cf->SpaceFields(), SpaceFields{});
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(CFConfigTest, UnreadableFileIsReportedOnce) {
  std::filesystem::create_directories(CfFile());  // a directory where the file belongs
  auto cf = Make();
  EXPECT_EQ(cf->AccessToken(), "");
  EXPECT_EQ(cf->ApiEndpoint(), "");
  EXPECT_EQ(errors_, std::vector<std::string>{"read " + CfFile() + ": is a directory"});
}

TEST_F(CFConfigTest, HandlerThatThrowsDoesNotCauseAReload) {
  std::filesystem::create_directories(CfFile());
  int calls = 0;
  CFConfig cf(CfFile(), [&](const base::Error& e) {
    ++calls;
    throw std::runtime_error(e.Message());
  });
  EXPECT_THROW(cf.AccessToken(), std::runtime_error);
  EXPECT_EQ(cf.AccessToken(), "");
  EXPECT_EQ(calls, 1);
}

TEST_F(CFConfigTest, TokenClaims) {
  struct Case {
    std::string token;
    std::string user, email, guid;
  };
  const std::string full =
      "eyJ1c2VyX25hbWUiOiJhbm4iLCJlbWFpbCI6ImFubkBleGFtcGxlLmNvbSIsInVzZXJfaWQiOiJ1LTEifQ";
  const Case cases[] = {
      {"bearer h." + full + ".sig", "ann", "ann@example.com", "u-1"},           // "==" padding added
      {"bearer h.eyJ1c2VyX25hbWUiOiJib2JiIn0.s", "bobb", "", ""},               // "=" padding added
      {"bearer h.eyJ1c2VyX25hbWUiOiJibyJ9.s", "bo", "", ""},                    // no padding needed
      {"bearer h.eyJlbWFpbCI6ImVAeCIsInVzZXJfaWQiOiJnIn0=.s", "", "e@x", "g"},  // already padded
      {"h." + full + ".sig", "", "", ""},                                       // no type word
      {"bearer  h." + full + ".sig", "", "", ""},                               // second part is empty
      {"bearer h." + full, "", "", ""},                                         // two segments
      {"bearer h.@@@@.s", "", "", ""},                                          // not Base64
      {"bearer h.eyJ1c2VyX25hbWUiOiLDv8O-Pj8ifQ.s", "", "", ""},                // URL-safe alphabet
      {"bearer h.bm9wZQ.s", "", "", ""},                                        // not JSON
      {"bearer h.WzFd.s", "", "", ""},                                          // not an object
      {"bearer h.eyJ1c2VyX25hbWUiOjV9.s", "", "", ""},                          // claim of the wrong type
  };
  for (const Case& c : cases) {
    nlohmann::ordered_json doc = {{"ConfigVersion", 3}, {"AccessToken", c.token}};
    WriteFile(CfFile(), doc.dump());
    auto cf = Make();
    EXPECT_EQ(cf->Username(), c.user) << c.token;
    EXPECT_EQ(cf->UserEmail(), c.email) << c.token;
    EXPECT_EQ(cf->UserGuid(), c.guid) << c.token;
    EXPECT_EQ(cf->AccessToken(), c.token);
  }
}

TEST_F(CFConfigTest, SettersWriteBackKeepingUnknownKeys) {
  WriteFile(CfFile(), R"({"ConfigVersion": 3, "target": "old", "Extra": {"x": 1}})");
  auto cf = Make();
  cf->SetApiEndpoint("https://new");
  cf->SetOrganizationFields(OrganizationFields{"o", "org", QuotaFields{"", "q", 1, 2, 3, 4, false}});
  cf->SetDopplerEndpoint("wss://doppler");
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(nlohmann::ordered_json::parse(ReadFile(CfFile())),
            nlohmann::ordered_json::parse(R"({"ConfigVersion": 3, "target": "https://new", "Extra": {"x": 1},
              "OrganizationFields": {"Guid": "o", "Name": "org", "QuotaDefinition": {"name": "q",
                "memory_limit": 1, "instance_memory_limit": 2, "total_routes": 3, "total_services": 4,
                "non_basic_services_allowed": false}},
              "DopplerEndPoint": "wss://doppler"})"));

  cf->SetAccessToken("bearer t");
  cf->ClearSession();
  auto again = Make();
  EXPECT_EQ(again->ApiEndpoint(), "https://new");
  EXPECT_EQ(again->AccessToken(), "");
  EXPECT_EQ(again->OrganizationFields(), OrganizationFields{});
}

TEST_F(CFConfigTest, SetterStartsAFreshFileForAnotherVersionButNeverReplacesAnUndecodableOne) {
  Make()->SetApiEndpoint("https://api");
  EXPECT_EQ(Mode(CfFile()), 0600u);
  EXPECT_EQ(Mode(Root() + "/cfhome/.cf"), 0700u);

  WriteFile(CfFile(), R"({"ConfigVersion": 2, "Target": "old"})");
  Make()->SetAccessToken("bearer t");
  EXPECT_EQ(nlohmann::ordered_json::parse(ReadFile(CfFile())),
            nlohmann::ordered_json::parse(R"({"ConfigVersion": 3, "AccessToken": "bearer t"})"));

  WriteFile(CfFile(), "{broken");
  auto cf = Make();
  cf->SetAccessToken("bearer t");
  EXPECT_EQ(ReadFile(CfFile()), "{broken");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("cannot update " + CfFile() + ": parse error", 0), 0u) << errors_[0];
}

TEST_F(CFConfigTest, FileNestedTooDeeplyReadsEmptyAndIsNeverReplaced) {
  const std::string deep = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  const std::string text = R"({"ConfigVersion": 3, "Target": "t", "Deep": )" + deep + "}";
  WriteFile(CfFile(), text);
  auto cf = Make();
  EXPECT_EQ(cf->ApiEndpoint(), "");
  cf->SetAccessToken("bearer t");
  EXPECT_EQ(ReadFile(CfFile()), text);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "cannot update " + CfFile() + ": exceeded max depth");
}

}  // namespace
}  // namespace runtime
