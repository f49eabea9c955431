/*
 * Tests for ParseCommand, which takes a resolved command, the number of positional words it
 * expects and its flag set, and returns the positional words, the space, the request base and, for
 * print-defaults or help, the text that is the run's whole output. The fixture resolves the
 * command line, clears the captured UI text and the common options, and reads the settings anew on
 * each parse, so environment changes made with ScopedEnv take effect. Failures carry the usage
 * line, while the parser's own complaint goes to the UI stream. The tests also cover the listings
 * of the create and update options, which options may be empty, how the service endpoint is chosen
 * and read, and the trace switch.
 */
#include "vpn/parse.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "terminal/color.h"
#include "terminal/ui.h"
#include "trace/trace.h"
#include "vpn/catalog.h"
#include "vpn/command.h"
#include "vpn/record_options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using cli::FlagSet;
using vpn_test::ScopedEnv;

// Help text shared by the -v and -verbose entries of every listing.
const char kVerboseHelp[] =
    "Show REST communication with service as it is performed. Defaults to value of 'ZELCORA_TRACE' "
    "environment "
    "variable.";
// The usage line of ike-create, which appears in both forms of count error and in the wrapped
// parse error.
const char kIkeCreateUsage[] =
    "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
    "LIFETIME(SECONDS)]";

// The listing of the five common options; `verbose_default` is the tail of
// the two verbose entries.
std::string CommonListing(
    const std::string& verbose_default,
    const std::string& endpoint_default = " (default \"https://vpn.eu-de.zelcora.cloud\")") {
  // Entries come in name order. `endpoint_default` follows the service-endpoint help and is ""
  // when no valid default exists, and `verbose_default` is " (default true)" when tracing is on.
  return std::string(
             "  -pd\n    \tprint the default flag values and exit without executing the command (shorthand)\n"
             "  -print-defaults\n    \tprint the default flag values and exit without executing the command\n"
             "  -service-endpoint string\n    \tOverride $CF_VPN_ENDPOINT with scheme://hostname:port of the "
             "vpn "
             "service.") +
         endpoint_default + "\n  -v\t" + kVerboseHelp + " (shorthand)" + verbose_default +
         "\n  -verbose\n    \t" + kVerboseHelp + verbose_default + "\n";
}

class ParseTest : public vpn_test::VpnTest {
 protected:
  // ParseCommand for `command_line` as the host gives it, into `set`, which
  // holds the command's own options.
  base::Expected<Parsed> Parse(const std::vector<std::string>& command_line, int n, FlagSet& set) {
    // Even "IKES" resolves here; the failure for it comes later, from the usage lookup inside
    // ParseCommand.
    auto command = ResolveCommand(command_line);
    EXPECT_TRUE(command) << command.GetError().Message();
    // Reset before every parse, so a test sees only what this parse wrote and set.
    out_.str("");
    common_ = {};
    return ParseCommand(*command, n, set, common_, ReadSettings(), login_, *ui_);
  }
  // The same for a command without options of its own.
  base::Expected<Parsed> Parse(const std::vector<std::string>& command_line, int n) {
    // A fresh set named "cmd" on each call, which is why complaints say "Usage of cmd"; it is kept
    // in the fixture so it outlives the call.
    plain_ = std::make_unique<FlagSet>("cmd");
    return Parse(command_line, n, *plain_);
  }

  // Supplies the space and the API endpoint, and counts the endpoint reads in api_endpoint_reads.
  vpn_test::FakeLogin login_;
  cli::CommonOptions common_;
  std::unique_ptr<FlagSet> plain_;
  std::ostringstream out_;  // messages and the parser's complaint
  std::unique_ptr<terminal::UI> ui_ = terminal::NewUI(std::cin, out_);
};

TEST_F(ParseTest, ReturnsThePositionalArgumentsAndTheSpace) {
  // One word is expected and "my ike" fills it, while -v sets debug_flag.
  auto parsed = Parse({"ike", "my ike", "-v"}, 1);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  EXPECT_EQ(parsed->output, std::nullopt);
  EXPECT_EQ(parsed->positional, std::vector<std::string>{"my ike"});
  EXPECT_EQ(parsed->space.guid, "space-guid-1");
  EXPECT_EQ(parsed->space.name, "dev");
  // The request base comes from the login's API endpoint, not from the default service endpoint
  // shown below it.
  EXPECT_EQ(parsed->request_base, "https://vpn-api.eu-de.zelcora.cloud:443");
  EXPECT_TRUE(common_.debug_flag);
  EXPECT_EQ(common_.service_endpoint, "https://vpn.eu-de.zelcora.cloud");
  EXPECT_FALSE(common_.service_endpoint_given);
  EXPECT_EQ(out_.str(), "");
  // -v switched tracing on, so the null logger is put back for later tests.
  trace::SetLogger(nullptr);
}

TEST_F(ParseTest, CommandLineErrorsCarryTheUsageLine) {
  struct Case {
    std::vector<std::string> line;
    int n;
    std::string error;  // shown as "Error: " ERROR "\n"
  };
  // Missing words give "Usage:" followed by a blank line, while extra words and flag errors give
  // "USAGE:"; a command with no usage has no usage line at all.
  const Case cases[] = {
      // Only the number of words is compared, so options count.
      {{"ike-create"},
       1,
       std::string("Error occurred on parsing command line. 1 argument(s) were expected.\n\nUsage:\n\n") +
           kIkeCreateUsage},
      {{"ike"},
       1,
       "Error occurred on parsing command line. 1 argument(s) were expected.\n\nUsage:\n\nzelcora vpn ike "
       "NAME"},
      {{"ike-create", "-g", "GW"},
       1,
       std::string(
           "Error occurred on parsing command line. Positional argument(s) were unexpected.\n\nUSAGE:\n") +
           kIkeCreateUsage},
      {{"ikes", "NAME"},
       0,
       "Error occurred on parsing command line. Positional argument(s) were unexpected.\n\nUSAGE:\nzelcora "
       "vpn ikes"},
      {{"ikes", "-v", "true"},
       0,
       "Error occurred on parsing command line. Positional argument(s) were unexpected.\n\nUSAGE:\nzelcora "
       "vpn ikes"},
      {{"ikes", "-nope"},
       0,
       "Error occurred on parsing command line: flag provided but not defined: -nope\n\nUSAGE:\nzelcora vpn "
       "ikes"},
      {{"ikes", "-h"},
       0,
       "Error occurred on parsing command line: flag: help requested\n\nUSAGE:\nzelcora vpn ikes"},
      {{"ikes", "-service-endpoint"},
       0,
       "Error occurred on parsing command line: flag needs an argument: -service-endpoint\n\nUSAGE:\nzelcora "
       "vpn "
       "ikes"},
      {{"IKES"},
       0,
       "Error occurred on parsing command line. Could not find usage for command 'IKES': Could not find "
       "usage for "
       "command 'IKES'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto parsed = Parse(c.line, c.n);
    ASSERT_FALSE(parsed);
    // Each message is wrapped in "Error: " and a newline, and none is plain.
    EXPECT_EQ(parsed.GetError().Message(), "Error: " + c.error + "\n");
    EXPECT_FALSE(parsed.GetError().IsPlain());
  }
}

TEST_F(ParseTest, UsageIsFoundByTheExactCommandName) {
  EXPECT_EQ(CommandUsage("ikes"), "zelcora vpn ikes");
  EXPECT_EQ(CommandUsage("connection-update").value_or("").substr(0, 47),
            "zelcora vpn connection-update NAME [-n NAME] [-");
  // The lookup is exact, so a different case finds nothing.
  EXPECT_EQ(CommandUsage("IKES"), std::nullopt);

  // The inner message names the command in its colour; the outer one plainly.
  terminal::SetColorVariables({.zelcora_color = "true"});
  terminal::InitColorSupport();
  EXPECT_NE(terminal::CommandColor("IKES"), "IKES");
  EXPECT_EQ(
      Parse({"IKES"}, 0).GetError().Message(),
      "Error: Error occurred on parsing command line. Could not find usage for command 'IKES': Could not "
      "find usage for command '" +
          terminal::CommandColor("IKES") + "'.\n\n");
  // Colour is switched off again so later tests compare plain text.
  terminal::SetColorVariables({.zelcora_color = "false"});
  terminal::InitColorSupport();
}

TEST_F(ParseTest, ParserComplaintIsDiagnosed) {
  ASSERT_FALSE(Parse({"ikes", "-x=1"}, 0));
  // The unknown flag is named without its "=1", followed by the listing of the common options
  // alone.
  EXPECT_EQ(out_.str(), "flag provided but not defined: -x\nUsage of cmd:\n" + CommonListing(""));
}

TEST_F(ParseTest, PrintDefaultsIsTheOutputOfTheRun) {
  // Every spelling ends the parse successfully with the listing as output and writes nothing to
  // the UI.
  for (const char* option : {"-pd", "--print-defaults", "-pd=true"}) {
    SCOPED_TRACE(option);
    auto parsed = Parse({"ikes", option}, 0);
    ASSERT_TRUE(parsed) << parsed.GetError().Message();
    EXPECT_EQ(parsed->output, CommonListing(""));
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(ParseTest, PrintDefaultsComesAfterTheCountCheck) {
  // Too few words: the count error wins over -pd.
  EXPECT_FALSE(Parse({"ike-update"}, 1));
  // With exactly enough words the first one is the NAME, whatever it looks like.
  auto named = Parse({"ike", "-pd"}, 1);
  ASSERT_TRUE(named) << named.GetError().Message();
  // No output is set, so the run goes on as an ordinary command for the name "-pd".
  EXPECT_EQ(named->output, std::nullopt);
  EXPECT_EQ(named->positional, std::vector<std::string>{"-pd"});
}

TEST_F(ParseTest, HelpWordAsTheNameIsTheOutputOfTheRun) {
  auto parsed = Parse({"ike", "--help"}, 1);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  // Help as the NAME gives the usage line and the full option listing as the run's output.
  EXPECT_EQ(parsed->output, "USAGE:\nzelcora vpn ike NAME\n\nOPTIONS:\n" + CommonListing(""));
  // A bad CF_VPN_ENDPOINT leaves the help without a default endpoint.
  ScopedEnv env("CF_VPN_ENDPOINT", "ftp://vpn.example");
  // Help still succeeds when CF_VPN_ENDPOINT is bad, only without an endpoint default, whereas the
  // bad variable otherwise ends the parse.
  parsed = Parse({"ike", "-h"}, 1);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  EXPECT_EQ(parsed->output, "USAGE:\nzelcora vpn ike NAME\n\nOPTIONS:\n" + CommonListing("", ""));
}

TEST_F(ParseTest, EmptyOrMinusOneServiceEndpointIsAMissingValue) {
  for (const char* value : {"", "-1"}) {
    auto parsed = Parse({"ikes", "-service-endpoint", value}, 0);
    ASSERT_FALSE(parsed);
    // The refusal quotes the option's help text and has no "Error: " prefix.
    EXPECT_EQ(parsed.GetError().Message(),
              "Missing value for argument 'service-endpoint': Override $CF_VPN_ENDPOINT with "
              "scheme://hostname:port of the vpn service.");
    EXPECT_FALSE(parsed.GetError().IsPlain());
  }
}

TEST_F(ParseTest, OptionsOfTheTableMayBeEmptyOrMinusOne) {
  FlagSet set("ike-create");
  RecordOptions options;
  DefineRecordOptions(set, options, RecordForm::Create);
  auto parsed = Parse({"ike-create", "N", "-d", "-1", "-g", ""}, 1, set);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  // Record options keep "-1" as ordinary text and take "" for -g without refusal.
  EXPECT_EQ(options.Text(Option::Description), "-1");
}

TEST_F(ParseTest, BadEndpointVariableEndsEveryCommand) {
  ScopedEnv env("CF_VPN_ENDPOINT", "ftp://vpn.example");
  // The variable is checked even when the option overrides it, and the failure writes nothing to
  // the UI.
  auto parsed = Parse({"ikes", "-service-endpoint", "https://ok.example"}, 0);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.GetError().Message(), "Error on getting service endpoint: Invalid URL: ftp://vpn.example");
  EXPECT_FALSE(parsed.GetError().IsPlain());
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ParseTest, GivenServiceEndpointIsRemembered) {
  auto parsed = Parse({"ikes", "-service-endpoint", "http://127.0.0.1:8080/"}, 0);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  EXPECT_TRUE(common_.service_endpoint_given);
  EXPECT_EQ(common_.service_endpoint, "http://127.0.0.1:8080/");
  // The request base is the given endpoint with its trailing slash dropped.
  EXPECT_EQ(parsed->request_base, "http://127.0.0.1:8080");
}

// The default of -service-endpoint and the request's base come from one
// read of the login's API endpoint, which an override makes needless.
TEST_F(ParseTest, TheApiEndpointIsReadOnceAndOnlyWithoutAnOverride) {
  struct Case {
    const char* override_value;
    std::vector<std::string> line;
    int reads;
  };
  // Without the variable, the login is read once whether or not -service-endpoint is given; with
  // the variable set, it is never read.
  const Case cases[] = {
      {nullptr, {"ikes"}, 1},
      {nullptr, {"ikes", "-service-endpoint", "http://127.0.0.1:8080"}, 1},
      {"http://localhost:7000", {"ikes"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.back());
    ScopedEnv env("CF_VPN_ENDPOINT", c.override_value);
    // The counter is reset so each case counts only its own parse.
    login_.api_endpoint_reads = 0;
    auto parsed = Parse(c.line, 0);
    ASSERT_TRUE(parsed) << parsed.GetError().Message();
    EXPECT_EQ(login_.api_endpoint_reads, c.reads);
  }
}

TEST_F(ParseTest, VerboseSwitchesTheTraceOnWhenItWasOff) {
  trace::SetLogger(nullptr);
  // -v=false leaves the null logger in place, and --verbose replaces it.
  ASSERT_TRUE(Parse({"ikes", "-v=false"}, 0));
  EXPECT_NE(dynamic_cast<trace::NullLogger*>(&trace::Logger()), nullptr);
  ASSERT_TRUE(Parse({"ikes", "--verbose"}, 0));
  EXPECT_EQ(dynamic_cast<trace::NullLogger*>(&trace::Logger()), nullptr);
  trace::SetLogger(nullptr);
}

// The command's options and the common ones are listed together in name order.
TEST_F(ParseTest, CreateListingIsExact) {
  const std::string create =
      "  -admin_state string\n    \tadmin state\n"
      "  -as string\n    \tadmin state (shorthand)\n"
      "  -auth string\n    \tsha1/sha256 (shorthand)\n"
      "  -auth_algorithm string\n    \tsha1/sha256\n"
      "  -cip string\n    \tcustomer gateway address (shorthand)\n"
      "  -connection_id string\n    \tconnection id\n"
      "  -connid string\n    \tconnection id (shorthand)\n"
      "  -cs string\n    \tlist of customer subnets (shorthand)\n"
      "  -customer_ip string\n    \tcustomer gateway address\n"
      "  -d string\n    \tdescription (shorthand)\n"
      "  -description string\n    \tdescription\n"
      "  -dpd-action string\n    \tdpd action value\n"
      "  -dpd-interval string\n    \tdpd interval value\n"
      "  -dpd-timeout string\n    \tdpd timeout value\n"
      "  -dpdact string\n    \tdpd action value (shorthand)\n"
      "  -dpdint string\n    \tdpd interval value (shorthand)\n"
      "  -dpdtout string\n    \tdpd timeout value (shorthand)\n"
      "  -e string\n    \tencryption type (shorthand)\n"
      "  -encryption string\n    \tencryption type\n"
      "  -g string\n    \tgateway name (shorthand)\n"
      "  -gateway string\n    \tgateway name\n"
      "  -i string\n    \tinitiator value (shorthand)\n"
      "  -ike string\n    \tike policy name (shorthand)\n"
      "  -iken string\n    \tike policy name\n"
      "  -initiator string\n    \tinitiator value\n"
      "  -ipsec string\n    \tipsec policy name (shorthand)\n"
      "  -ipsecn string\n    \tipsec policy name\n"
      "  -k string\n    \tpsk value\n"
      "  -lifetime-units string\n    \tlifetime units\n"
      "  -lifetime-value string\n    \tlifetime value\n"
      "  -lu string\n    \tlifetime units (shorthand)\n"
      "  -lv string\n    \tlifetime value (shorthand)\n"
      "  -m string\n    \tmtu value (shorthand)\n"
      "  -mtu string\n    \tmtu value\n"
      "  -p string\n    \tpfs value (shorthand)\n"
      "  -pa string\n    \tpeer address value (shorthand)\n"
      "  -pd\n    \tprint the default flag values and exit without executing the command (shorthand)\n"
      "  -peer_address string\n    \tpeer address value\n"
      "  -pfs string\n    \tpfs value\n"
      "  -print-defaults\n    \tprint the default flag values and exit without executing the command\n"
      "  -s string\n    \tspace: string (optional) (shorthand)\n"
      "  -service-endpoint string\n    \tOverride $CF_VPN_ENDPOINT with scheme://hostname:port of the vpn "
      "service. (default \"https://vpn.eu-de.zelcora.cloud\")\n"
      "  -space string\n    \tspace: string (optional)\n"
      "  -subnets string\n    \tlist of customer subnets\n"
      "  -t string\n    \ttype value (shorthand)\n"
      "  -type string\n    \ttype value\n";
  const std::string verbose_off =
      std::string("  -v\t") + kVerboseHelp + " (shorthand)\n  -verbose\n    \t" + kVerboseHelp + "\n";
  const std::string verbose_on = std::string("  -v\t") + kVerboseHelp + " (shorthand) (default true)\n" +
                                 "  -verbose\n    \t" + kVerboseHelp + " (default true)\n";
  struct Case {
    const char* trace;
    std::string verbose;
  };
  // Unset, "false" and "0" leave verbose off by default; "true" or a file path turn it on.
  const Case cases[] = {{nullptr, verbose_off},
                        {"false", verbose_off},
                        {"0", verbose_off},
                        {"true", verbose_on},
                        {"/tmp/trace.log", verbose_on}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace ? c.trace : "(unset)");
    ScopedEnv env("ZELCORA_TRACE", c.trace);
    // The option texts are built again from this case's trace variable, so the verbose default
    // follows the environment.
    cli::InitOptionTexts(base::Env(kTraceVariable), kTraceVariable, kEndpointVariable);
    FlagSet set("ike-create");
    RecordOptions options;
    DefineRecordOptions(set, options, RecordForm::Create);
    // The first "-pd" is the NAME; the second one is the option.
    auto parsed = Parse({"ike-create", "-pd", "-pd"}, 1, set);
    ASSERT_TRUE(parsed) << parsed.GetError().Message();
    EXPECT_EQ(parsed->output, create + c.verbose);
  }
}

TEST_F(ParseTest, UpdateDefinesNameAndItsAlias) {
  FlagSet set("ike-update");
  RecordOptions options;
  DefineRecordOptions(set, options, RecordForm::Update);
  // Both -n and -name set Name: the last one wins, and its source is recorded as "-name".
  auto parsed = Parse({"ike-update", "old", "-n", "new", "-name", "newer"}, 1, set);
  ASSERT_TRUE(parsed) << parsed.GetError().Message();
  EXPECT_EQ(parsed->positional, std::vector<std::string>{"old"});
  EXPECT_EQ(options.Text(Option::Name), "newer");
  EXPECT_EQ(options.Source(Option::Name), "-name");
  EXPECT_EQ(set.Lookup("n")->usage, "name (shorthand)");
  EXPECT_EQ(set.Lookup("k")->usage, "psk value");
  EXPECT_EQ(set.Lookup("auth")->usage, "sha1/sha256 (shorthand)");
  // The update form defines 45 options of its own, plus the 5 common ones.
  EXPECT_EQ(set.All().size(), 45u + 5u);
}

// Every option of the create and update commands may be left empty; of the
// common options only service-endpoint is refused empty.
TEST_F(ParseTest, OnlyTheServiceEndpointMustNotBeEmpty) {
  for (bool update : {false, true}) {
    FlagSet set("cmd");
    RecordOptions options;
    DefineRecordOptions(set, options, update ? RecordForm::Update : RecordForm::Create);
    auto parsed = Parse({update ? "ike-update" : "ike-create", "N"}, 1, set);
    ASSERT_TRUE(parsed) << parsed.GetError().Message();
    for (const cli::Flag* flag : set.All()) {
      // A flag counts as refused when empty only if it is service-endpoint or a boolean flag;
      // every other option must accept an empty value.
      bool refused = flag->empty == cli::Empty::Refused;
      EXPECT_EQ(refused, flag->name == "service-endpoint" || flag->value->IsBool()) << flag->name;
    }
  }
}

}  // namespace
}  // namespace vpn
