#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_line.h"
#include "terminal/ui.h"
#include "trace/trace.h"
#include "vpn/multi_cmd.h"
#include "vpn/record_options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

using cli::CheckArguments;
using cli::FlagSet;
using cli::FlagSetDescriptor;
using cli::GetDefaultDebugValue;
using cli::InitOptionTexts;
using cli::RewriteCommandLine;

using vpn_test::CaptureStdout;
using vpn_test::ScopedEnv;

const char kVerboseHelp[] =
    "Show REST communication with service as it is performed. Defaults to value of 'ZELCORA_TRACE' "
    "environment "
    "variable.";
const char kIkeCreateUsage[] =
    "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv "
    "LIFETIME(SECONDS)]";

// The listing of the five common options; `verboseDefault` is the tail of
// the two verbose entries.
std::string CommonListing(const std::string& verbose_default) {
  return std::string(
             "  -pd\n    \tprint the default flag values and exit without executing the command (shorthand)\n"
             "  -print-defaults\n    \tprint the default flag values and exit without executing the command\n"
             "  -service-endpoint string\n    \tOverride $CF_VPN_ENDPOINT with scheme://hostname:port of the "
             "vpn "
             "service. (default \"https://vpn.eu-de.zelcora.cloud\")\n"
             "  -v\t") +
         kVerboseHelp + " (shorthand)" + verbose_default + "\n  -verbose\n    \t" + kVerboseHelp +
         verbose_default + "\n";
}

class ParseFlagsetTest : public vpn_test::VpnTest {
 protected:
  // Prepares the command object as Run leaves it for `commandLine`.
  void Prepare(const std::vector<std::string>& command_line) {
    cmd_.cli = &context_;
    cmd_.ui = &terminal::StdUI();
    cmd_.state.original_cmd = command_line.at(0);
    cmd_.state.args = RewriteCommandLine(command_line);
  }
  std::pair<std::vector<std::string>, base::Error> Parse(FlagSet& set, int n) {
    report_.str("");
    set.SetOutput(report_);
    FlagSetDescriptor d{cmd_.state.original_cmd, n, &set};
    return cmd_.ParseFlagset(d);
  }
  // parseFlagset for a command without options of its own.
  std::pair<std::vector<std::string>, base::Error> Parse(const std::vector<std::string>& command_line, int n) {
    Prepare(command_line);
    plain_ = std::make_unique<FlagSet>("cmd");
    return Parse(*plain_, n);
  }
  // Runs a parse that must end the command; returns "quiet STATUS" for a
  // quiet abort, else its text.
  std::string ParseAborting(const std::vector<std::string>& command_line, int n, std::string& out) {
    CaptureStdout capture;
    try {
      Parse(command_line, n);
    } catch (const base::Abort& abort) {
      out = capture.Text();
      return abort.IsQuiet() ? "quiet " + std::to_string(abort.Status()) : abort.what();
    }
    ADD_FAILURE() << "the command did not end";
    return "";
  }

  vpn_test::FakeContext context_;
  MultiCmd cmd_;
  std::unique_ptr<FlagSet> plain_;
  std::ostringstream report_;
};

TEST_F(ParseFlagsetTest, ReturnsThePositionalArgumentsAndTheSpace) {
  auto [positional, err] = Parse({"ike", "my ike", "-v"}, 1);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(positional, std::vector<std::string>{"my ike"});
  EXPECT_EQ(cmd_.state.space_guid, "space-guid-1");
  EXPECT_EQ(cmd_.state.space_name, "dev");
  EXPECT_TRUE(cmd_.state.debug_flag);
  EXPECT_EQ(cmd_.state.service_endpoint, "https://vpn.eu-de.zelcora.cloud");
  EXPECT_FALSE(cmd_.state.service_endpoint_given);
  trace::SetLogger(nullptr);
}

TEST_F(ParseFlagsetTest, CommandLineErrorsCarryTheUsageLine) {
  struct Case {
    std::vector<std::string> line;
    int n;
    std::string error;
  };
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
    auto [positional, err] = Parse(c.line, c.n);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.error);
    EXPECT_TRUE(positional.empty());
  }
}

TEST_F(ParseFlagsetTest, ParserReportGoesToItsOutput) {
  auto [positional, err] = Parse({"ikes", "-x=1"}, 0);
  ASSERT_TRUE(err);
  EXPECT_EQ(report_.str(), "flag provided but not defined: -x\nUsage of cmd:\n" + CommonListing(""));
}

TEST_F(ParseFlagsetTest, PrintDefaultsListsToStandardOutputAndEndsWithZero) {
  for (const char* option : {"-pd", "--print-defaults", "-pd=true"}) {
    std::string out;
    EXPECT_EQ(ParseAborting({"ikes", option}, 0, out), "quiet 0") << option;
    EXPECT_EQ(out, CommonListing("")) << option;
    EXPECT_EQ(report_.str(), "");
  }
}

TEST_F(ParseFlagsetTest, PrintDefaultsComesAfterTheCountCheck) {
  // Too few words: the count error wins over -pd.
  auto [positional, err] = Parse({"ike-update"}, 1);
  ASSERT_TRUE(err);
  // With exactly enough words the first one is the NAME, whatever it looks like.
  auto [named, err2] = Parse({"ike", "-pd"}, 1);
  ASSERT_FALSE(err2);
  EXPECT_EQ(named, std::vector<std::string>{"-pd"});
}

TEST_F(ParseFlagsetTest, EmptyOrMinusOneServiceEndpointIsAMissingValue) {
  for (const char* value : {"", "-1"}) {
    std::string out;
    EXPECT_EQ(ParseAborting({"ikes", "-service-endpoint", value}, 0, out), "quiet 1");
    EXPECT_EQ(out,
              "FAILED\nMissing value for argument 'service-endpoint': Override $CF_VPN_ENDPOINT with "
              "scheme://hostname:port of the vpn service.\n\n");
  }
}

TEST_F(ParseFlagsetTest, OptionsOfTheTableMayBeEmptyOrMinusOne) {
  Prepare({"ike-create", "N", "-d", "-1", "-g", ""});
  FlagSet set("ike-create");
  RecordOptions options;
  DefineCreateOptions(set, options);
  auto [positional, err] = Parse(set, 1);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(options.description, "-1");
}

TEST_F(ParseFlagsetTest, BadEndpointVariableEndsEveryCommand) {
  ScopedEnv env("CF_VPN_ENDPOINT", "ftp://vpn.example");
  std::string out;
  EXPECT_EQ(ParseAborting({"ikes", "-service-endpoint", "https://ok.example"}, 0, out), "quiet 1");
  EXPECT_EQ(out, "FAILED\nError on getting service endpoint: Invalid URL: ftp://vpn.example\n\n");
}

TEST_F(ParseFlagsetTest, GivenServiceEndpointIsRemembered) {
  auto [positional, err] = Parse({"ikes", "-service-endpoint", "http://127.0.0.1:8080/"}, 0);
  ASSERT_FALSE(err);
  EXPECT_TRUE(cmd_.state.service_endpoint_given);
  EXPECT_EQ(cmd_.state.service_endpoint, "http://127.0.0.1:8080/");
}

TEST_F(ParseFlagsetTest, VerboseSwitchesTheTraceOnWhenItWasOff) {
  trace::SetLogger(nullptr);
  ASSERT_FALSE(Parse({"ikes", "-v=false"}, 0).second);
  EXPECT_NE(dynamic_cast<trace::NullLogger*>(&trace::Logger()), nullptr);
  ASSERT_FALSE(Parse({"ikes", "--verbose"}, 0).second);
  EXPECT_EQ(dynamic_cast<trace::NullLogger*>(&trace::Logger()), nullptr);
  trace::SetLogger(nullptr);
}

TEST_F(ParseFlagsetTest, CreateListingIsExact) {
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
  const Case cases[] = {{nullptr, verbose_off},
                        {"false", verbose_off},
                        {"0", verbose_off},
                        {"true", verbose_on},
                        {"/tmp/trace.log", verbose_on}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace ? c.trace : "(unset)");
    ScopedEnv env("ZELCORA_TRACE", c.trace);
    InitOptionTexts();
    Prepare({"ike-create", "-pd"});
    cmd_.state.args.push_back("-pd");  // "-pd" is the NAME; a second one is the option
    FlagSet set("ike-create");
    RecordOptions options;
    DefineCreateOptions(set, options);
    CaptureStdout capture;
    try {
      Parse(set, 1);
      ADD_FAILURE() << "-pd did not end the command";
    } catch (const base::Abort& abort) {
      EXPECT_TRUE(abort.IsQuiet());
      EXPECT_EQ(abort.Status(), 0);
    }
    EXPECT_EQ(capture.Text(), create + c.verbose);
  }
}

TEST_F(ParseFlagsetTest, UpdateDefinesNameAndItsAlias) {
  Prepare({"ike-update", "old", "-n", "new", "-name", "newer"});
  FlagSet set("ike-update");
  RecordOptions options;
  DefineUpdateOptions(set, options);
  auto [positional, err] = Parse(set, 1);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(positional, std::vector<std::string>{"old"});
  EXPECT_EQ(options.name, "newer");
  EXPECT_EQ(set.Lookup("n")->usage, "name (shorthand)");
  EXPECT_EQ(set.Lookup("k")->usage, "psk value");
  EXPECT_EQ(set.Lookup("auth")->usage, "sha1/sha256 (shorthand)");
  EXPECT_EQ(set.All().size(), 45u + 5u);
}

TEST_F(ParseFlagsetTest, CheckArgumentsNamesTheFirstMissingOptionInLexicalOrder) {
  FlagSet set("cmd");
  std::string zz, aa, description;
  set.StringVar(&zz, "zz", "", "last");
  set.StringVar(&aa, "aa", "-1", "first");
  set.StringVar(&description, "description", "", "may be empty", cli::Empty::Allowed);
  EXPECT_EQ(CheckArguments(set).Message(), "Missing value for argument 'aa': first");
  aa = "x";
  zz = "-1";
  EXPECT_EQ(CheckArguments(set).Message(), "Missing value for argument 'zz': last");
  zz = "y";
  EXPECT_FALSE(CheckArguments(set));
}

TEST(OptionTextsTest, DefaultDebugValueReadsZelcoraTrace) {
  struct Case {
    const char* value;
    bool expected;
  };
  const Case cases[] = {{nullptr, false}, {"", false},      {"0", false},  {"f", false},
                        {"FALSE", false}, {"False", false}, {"1", true},   {"t", true},
                        {"TRUE", true},   {"True", true},   {"yes", true}, {"/var/log/vpn.trace", true}};
  for (const auto& c : cases) {
    ScopedEnv env("ZELCORA_TRACE", c.value);
    EXPECT_EQ(GetDefaultDebugValue(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

// Every option of the create and update commands may be left empty; of the
// common options only service-endpoint is refused empty.
TEST_F(ParseFlagsetTest, OnlyTheServiceEndpointMustNotBeEmpty) {
  for (bool update : {false, true}) {
    Prepare({update ? "ike-update" : "ike-create", "N"});
    FlagSet set("cmd");
    RecordOptions options;
    (update ? DefineUpdateOptions : DefineCreateOptions)(set, options);
    auto [positional, err] = Parse(set, 1);
    ASSERT_FALSE(err) << err.Message();
    for (const cli::Flag* flag : set.All()) {
      bool refused = flag->empty == cli::Empty::Refused;
      EXPECT_EQ(refused, flag->name == "service-endpoint" || flag->value->IsBool()) << flag->name;
    }
  }
}

}  // namespace
}  // namespace vpn
