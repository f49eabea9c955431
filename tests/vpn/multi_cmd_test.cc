#include "vpn/multi_cmd.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "terminal/color.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using vpn_test::RunInChild;
using vpn_test::ScopedEnv;

class DispatchTest : public vpn_test::VpnTest {
 protected:
  vpn_test::FakeContext context_;
  MultiCmd cmd_;
};

TEST_F(DispatchTest, UsageIsFoundByTheExactCommandName) {
  cmd_.state.original_cmd = "ikes";
  auto [usage, err] = cmd_.GetUsageForTrimmedCommand();
  EXPECT_FALSE(err);
  EXPECT_EQ(usage, "zelcora vpn ikes");

  cmd_.state.original_cmd = "connection-update";
  EXPECT_EQ(cmd_.GetUsageForTrimmedCommand().first.substr(0, 47),
            "zelcora vpn connection-update NAME [-n NAME] [-");

  cmd_.state.original_cmd = "IKES";
  auto [none, missing] = cmd_.GetUsageForTrimmedCommand();
  EXPECT_EQ(none, "");
  EXPECT_EQ(missing.Message(), "Could not find usage for command 'IKES'.");

  ScopedEnv color("ZELCORA_COLOR", "true");
  terminal::InitColorSupport();
  EXPECT_EQ(cmd_.GetUsageForTrimmedCommand().second.Message(),
            "Could not find usage for command '" + terminal::CommandColor("IKES") + "'.");
  EXPECT_NE(terminal::CommandColor("IKES"), "IKES");
  ::setenv("ZELCORA_COLOR", "false", 1);
  terminal::InitColorSupport();
}

TEST_F(DispatchTest, RunEndsEveryFailureWithItsStatus) {
  struct Case {
    std::vector<std::string> line;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{}, 1, "Error: no command given\n"},
      {{"ike-"}, 1, "FAILED\nUnexpected subcommand 'ike-', try 'zelcora vpn help' to see subcommands.\n\n"},
      {{"connection-create-now", "N"},
       1,
       "FAILED\nUnexpected subcommand 'connection-create-now', try 'zelcora vpn help' to see "
       "subcommands.\n\n"},
      {{"ike-delete"},
       1,
       "FAILED\nError: Error occurred on parsing command line. 1 argument(s) were expected.\n\nUsage:\n\n"
       "zelcora vpn ike-delete\n\n\n"},
      // Finished text is shown exactly, percent signs included.
      {{"a%d-delete", "x"},
       1,
       "FAILED\nError: Error occurred on parsing command line. Could not find usage for command "
       "'a%d-delete': "
       "Could not find usage for command 'a%d-delete'.\n\n\n\n"},
      {{"ike-update", ""}, 1, "FAILED\nError: missing name\n\n"},
      {{"gateway-delete", ""}, 1, "FAILED\nError: missing ID\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    auto r = RunInChild([&] { cmd_.Run(context_, c.line); });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(DispatchTest, PrintDefaultsEndsWithStatusZero) {
  auto r = RunInChild([&] { cmd_.Run(context_, {"gateways", "-pd"}); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 9), "  -pd\n   ");
  EXPECT_NE(r.out.find("  -verbose\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(DispatchTest, AbortDecidesTheExitStatus) {
  struct Case {
    std::function<void()> fail;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {[] { throw base::Abort::Quiet(3); }, 3, ""},
      {[] { throw base::Abort::Quiet(7); }, 7, ""},
      {[] { throw base::Abort::Quiet(0); }, 0, ""},
      {[] { throw base::Abort("2x"); }, 1, "2x\n"},
      {[] { throw base::Abort("3"); }, 1, "3\n"},
      {[] { throw base::Abort("99999999999999999999"); }, 1, "99999999999999999999\n"},
      {[] { throw base::Abort::Quiet(); }, 1, ""},
      {[] { throw std::out_of_range("index out of range"); }, 1, "index out of range\n"},
      {[] { throw 42; }, 1, "unexpected failure\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    context_.on_api_endpoint = c.fail;
    auto r = RunInChild([&] { cmd_.Run(context_, {"ikes"}); });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
}

// The families up to the request: checks that end a command before any
// exchange with the service.
class FamilyTest : public vpn_test::VpnTest {
 protected:
  void SetUp() override {
    VpnTest::SetUp();
    cmd_.cli = &context_;
    cmd_.ui = ui_.get();
  }
  void Prepare(const std::string& original, std::vector<std::string> args) {
    cmd_.state.original_cmd = original;
    cmd_.state.args = std::move(args);
  }
  vpn_test::FakeContext context_;
  MultiCmd cmd_;
  std::ostringstream out_;
  std::unique_ptr<terminal::UI> ui_ = terminal::NewUI(std::cin, out_);
};

TEST_F(FamilyTest, ParseErrorsAreWrapped) {
  Prepare("ike-create", {"vpn-create", "ike", "N", "-peer_id", "P"});
  std::ostringstream report;
  std::streambuf* old = terminal::Stderr().rdbuf(report.rdbuf());
  base::Error err = cmd_.CreateObject();
  terminal::Stderr().rdbuf(old);
  ASSERT_TRUE(err);
  EXPECT_EQ(
      err.Message(),
      "Error: Error occurred on parsing command line: flag provided but not defined: -peer_id\n\nUSAGE:\n"
      "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
      "LIFETIME(SECONDS)]\n");
  EXPECT_EQ(
      report.str().rfind("flag provided but not defined: -peer_id\nUsage of ike-create:\n  -admin_state", 0),
      0u);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FamilyTest, EmptyNamesStopUpdateAndDeleteBeforeAnyOutput) {
  Prepare("ike-update", {"vpn-update", "ike", ""});
  EXPECT_EQ(cmd_.UpdateObject().Message(), "Error: missing name");
  Prepare("connection-delete", {"vpn-delete", "connection", "", "-v=false"});
  EXPECT_EQ(cmd_.DeleteObject().Message(), "Error: missing ID");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FamilyTest, UnknownResourceWordsFailAfterTheProgressLine) {
  Prepare("ike-create", {"vpn-create", "foo", "50%d off"});
  EXPECT_EQ(cmd_.CreateObject().Message(), "Error: unknown resource type 'foo'\n");
  Prepare("ike-update", {"vpn-update", "foo", "u"});
  EXPECT_EQ(cmd_.UpdateObject().Message(), "Error: unknown resource type 'foo'\n");
  Prepare("ike", {"vpn-show", "foo", "s"});
  EXPECT_EQ(cmd_.ShowObject().Message(), "Error on getting foo.\n");
  Prepare("ike-delete", {"vpn-delete", "foo", "d"});
  EXPECT_EQ(cmd_.DeleteObject().Message(),
            "foo is not recognized. Please check your input.\nValid types are connection, ike, ipsec or "
            "gateway.\n");
  EXPECT_EQ(out_.str(),
            "Creating foo '50%d off' in space dev...\n"
            "Updating foo 'u' in space dev...\n"
            "Getting foo 's' in space dev...\n"
            "Deleting foo 'd' in space dev...\n");
}

TEST_F(FamilyTest, ProgressLinesColourEveryValue) {
  ScopedEnv color("ZELCORA_COLOR", "true");
  terminal::InitColorSupport();
  Prepare("ike-delete", {"vpn-delete", "foo", "d"});
  cmd_.DeleteObject();
  EXPECT_EQ(out_.str(), "Deleting " + terminal::EntityNameColor("foo") + " '" +
                           terminal::EntityNameColor("d") + "' in space " + terminal::EntityNameColor("dev") +
                           "...\n");
  ::setenv("ZELCORA_COLOR", "false", 1);
  terminal::InitColorSupport();
}

}  // namespace
}  // namespace vpn
