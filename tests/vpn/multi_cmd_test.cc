#include "vpn/multi_cmd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "terminal/color.h"
#include "vpn/command.h"
#include "vpn/commands.h"
#include "vpn/kinds.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using vpn_test::RunInChild;
using vpn_test::ScopedEnv;

// A context that reports configuration failures to its handler, as the
// host's does.
class ReportingContext : public vpn_test::FakeContext {
 public:
  void SetErrorHandler(hostkit::ErrorHandler handler) override { handler_ = std::move(handler); }
  void Report(const std::string& text) { handler_(base::Error::New(text)); }

 private:
  hostkit::ErrorHandler handler_;
};

class DispatchTest : public vpn_test::VpnTest {
 protected:
  // Runs the command line in a child that ends with the run's status.
  vpn_test::ChildResult RunToExit(const std::vector<std::string>& command_line) {
    return RunInChild([&] { std::exit(cmd_.Run(context_, command_line)); });
  }

  ReportingContext context_;
  MultiCmd cmd_{ReadSettings(), ReadOutputForm(ReadSettings().output), vpn_test::NoCfFile()};
};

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
    auto r = RunToExit(c.line);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(DispatchTest, PrintDefaultsEndsWithStatusZero) {
  auto r = RunToExit({"gateways", "-pd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 9), "  -pd\n   ");
  EXPECT_NE(r.out.find("  -verbose\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// A failure met while reading the host's login state (reported to the
// context's handler, or thrown) ends the run with its text alone and status
// 1, whatever the text looks like.
TEST_F(DispatchTest, LoginStateFailuresEndPlainly) {
  struct Case {
    std::function<void()> fail;
    std::string out;
  };
  const Case cases[] = {
      {[this] { context_.Report("Configuration error: unexpected end of JSON input"); },
       "Configuration error: unexpected end of JSON input\n"},
      {[this] { context_.Report("2x"); }, "2x\n"},
      {[this] { context_.Report("3"); }, "3\n"},
      {[this] { context_.Report("99999999999999999999"); }, "99999999999999999999\n"},
      {[] { throw std::out_of_range("index out of range"); }, "index out of range\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    context_.on_api_endpoint = c.fail;
    auto r = RunToExit({"ikes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(DispatchTest, AnyOtherExceptionEndsAsAnUnexpectedFailure) {
  context_.on_api_endpoint = [] { throw 42; };
  auto r = RunToExit({"ikes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "unexpected failure\n");
}

// The families up to the request: checks that end a command before any
// exchange with the service.
class FamilyTest : public vpn_test::VpnTest {
 protected:
  // The command `name` with the resource word `resource_word`, which `name`
  // need not carry, and the words after the name.
  static Command Prepare(const std::string& name, const std::string& resource_word,
                         std::vector<std::string> words) {
    Command command = *ResolveCommand({name});
    command.words = std::move(words);
    command.resource_word = resource_word;
    command.kind = KindByTypeWord(command.resource_word);
    return command;
  }

  vpn_test::FakeLogin login_;
  std::ostringstream out_;
  std::unique_ptr<terminal::UI> ui_ = terminal::NewUI(std::cin, out_);
  Settings settings_;
  RunContext run_{*ui_, login_, settings_, vpn_test::NoCfFile(), OutputForm::Table};
  std::string output_;  // what the last command left for standard output

  // Runs a command of the family with the settings as the environment holds
  // them now; returns how it failed.
  base::Error Run(base::Expected<Outcome> (*family)(const Command&, const RunContext&),
                  const Command& command) {
    settings_ = ReadSettings();
    auto outcome = family(command, run_);
    output_ = outcome ? outcome->output : "";
    return outcome ? outcome->failure : outcome.GetError();
  }
  base::Error Change(const Command& command) { return Run(RunChange, command); }
  base::Error Show(const Command& command) { return Run(RunShow, command); }
};

TEST_F(FamilyTest, ParseErrorsAreWrapped) {
  base::Error err = Change(Prepare("ike-create", "ike", {"N", "-peer_id", "P"}));
  ASSERT_TRUE(err);
  EXPECT_EQ(
      err.Message(),
      "Error: Error occurred on parsing command line: flag provided but not defined: -peer_id\n\nUSAGE:\n"
      "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
      "LIFETIME(SECONDS)]\n");
  // The parser's complaint is all the run has shown.
  EXPECT_EQ(
      out_.str().rfind("flag provided but not defined: -peer_id\nUsage of ike-create:\n  -admin_state", 0),
      0u);
  EXPECT_EQ(out_.str().find("Creating"), std::string::npos);
  EXPECT_EQ(output_, "");
}

TEST_F(FamilyTest, EmptyNamesStopUpdateAndDeleteBeforeAnyOutput) {
  EXPECT_EQ(Change(Prepare("ike-update", "ike", {""})).Message(), "Error: missing name");
  EXPECT_EQ(Change(Prepare("connection-delete", "connection", {"", "-v=false"})).Message(),
            "Error: missing ID");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FamilyTest, UnknownResourceWordsFailAfterTheProgressLine) {
  EXPECT_EQ(Change(Prepare("ike-create", "foo", {"50%d off"})).Message(),
            "Error: unknown resource type 'foo'\n");
  EXPECT_EQ(Change(Prepare("ike-update", "foo", {"u"})).Message(), "Error: unknown resource type 'foo'\n");
  EXPECT_EQ(Show(Prepare("ike", "foo", {"s"})).Message(), "Error on getting foo.\n");
  EXPECT_EQ(Change(Prepare("ike-delete", "foo", {"d"})).Message(),
            "foo is not recognized. Please check your input.\nValid types are connection, ike, ipsec or "
            "gateway.\n");
  EXPECT_EQ(out_.str(),
            "Creating foo '50%d off' in space dev...\n"
            "Updating foo 'u' in space dev...\n"
            "Getting foo 's' in space dev...\n"
            "Deleting foo 'd' in space dev...\n");
}

// A text that is no UTF-8 is refused after the progress line and before
// anything is asked of cf or the service, naming where it came from.
TEST_F(FamilyTest, TextThatIsNoUtf8StopsTheChangeAfterItsProgressLine) {
  ScopedEnv key("CF_VPN_PSK", "k\xFF");
  struct Case {
    std::string name;
    std::string resource_word;
    std::vector<std::string> words;
    std::string progress;
    std::string source;
  };
  const Case cases[] = {
      // The name is shown escaped, as every text that may not be UTF-8.
      {"ike-create", "ike", {"a\xFF", "-g", "gw"}, "Creating ike 'a\\xff' in space dev...\n", "NAME"},
      {"ike-update", "ike", {"a", "-d", "x\xFF"}, "Updating ike 'a' in space dev...\n", "-d"},
      {"connection-create", "connection", {"c"}, "Creating connection 'c' in space dev...\n", "CF_VPN_PSK"},
      {"connection-create",
       "connection",
       {"c", "-k", "\xC3"},
       "Creating connection 'c' in space dev...\n",
       "-k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    out_.str("");
    EXPECT_EQ(Change(Prepare(c.name, c.resource_word, c.words)).Message(),
              "Error on marshalling data into JSON: " + c.source + " is not valid UTF-8");
    EXPECT_EQ(out_.str(), c.progress);
  }
}

TEST_F(FamilyTest, ProgressLinesColourEveryValue) {
  terminal::SetColorVariables({.zelcora_color = "true"});
  terminal::InitColorSupport();
  Change(Prepare("ike-delete", "foo", {"d"}));
  EXPECT_EQ(out_.str(), "Deleting " + terminal::EntityNameColor("foo") + " '" +
                            terminal::EntityNameColor("d") + "' in space " +
                            terminal::EntityNameColor("dev") + "...\n");
  terminal::SetColorVariables({.zelcora_color = "false"});
  terminal::InitColorSupport();
}

}  // namespace
}  // namespace vpn
