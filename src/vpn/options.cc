/*
 * Sets up the options every command shares and parses a command line against them. InitOptionTexts
 * fills a shared OptionTexts that parseFlagset reads, so it must run first. parseFlagset registers
 * verbose, service-endpoint and print-defaults, checks the word count, and parses the words after
 * the positional arguments. It then applies -v, handles print-defaults and checks for empty values
 * before storing the current space. Usage, count and parse errors are returned. A failed endpoint
 * lookup or an empty required value ends the command through Failed, and print-defaults ends it by
 * throwing base::Abort.
 */
#include "vpn/options.h"

#include <cstdlib>
#include <ostream>

#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "terminal/trace.h"
#include "terminal/ui.h"
#include "vpn/multi_cmd.h"

namespace vpn {
namespace {

// This function-local static is built on the first call and shared by every caller.
OptionTexts& texts() {
  static OptionTexts t;
  return t;
}

}  // namespace

void InitOptionTexts() {
  OptionTexts& t = texts();
  t.printDefaultsHelp = i18n::T("print the default flag values and exit without executing the command");
  t.debugFlagHelp = i18n::T(
      "Show REST communication with service as it is performed. Defaults to value of '{{.TraceEnvVar}}' "
      "environment variable.",
      {{"TraceEnvVar", terminal::CommandColor("ZELCORA_TRACE")}});
  // ZELCORA_TRACE is read once here, so a later change to the variable does not move the default.
  t.debugFlagDefault = GetDefaultDebugValue();
  t.serviceEndpointHelp =
      i18n::T("Override ${{.EnvVar}} with scheme://hostname:port of the {{.RootCmd}} service.",
              {{"EnvVar", getCfEnvVarName("ENDPOINT")}, {"RootCmd", "vpn"}});
}

const OptionTexts& optionTexts() { return texts(); }

// The translated suffix is appended to help text that is already translated.
std::string shortHandHelp(std::string_view help) { return std::string(help) + i18n::T(" (shorthand)"); }

// An unset or empty variable gives false, a value ParseBool accepts gives its value, and any other
// value, such as a file name, gives true.
bool GetDefaultDebugValue() {
  const char* env = std::getenv("ZELCORA_TRACE");
  if (!env || !*env) return false;
  bool ok = false;
  bool v = ParseBool(env, ok);
  return ok ? v : true;
}

// Long and short spellings are both listed because checkArguments looks up each registered flag by
// its own name.
const std::set<std::string, std::less<>>& canBeEmptyFlags() {
  static const std::set<std::string, std::less<>> names = {"auth_algorithm",
                                                           "auth",
                                                           "description",
                                                           "d",
                                                           "label",
                                                           "l",
                                                           "wait",
                                                           "w",
                                                           "encryption",
                                                           "e",
                                                           "lifetime-units",
                                                           "lu",
                                                           "lifetime-value",
                                                           "lv",
                                                           "pfs",
                                                           "p",
                                                           "admin_state",
                                                           "as",
                                                           "iken",
                                                           "ike",
                                                           "initiator",
                                                           "i",
                                                           "ipsecn",
                                                           "ipsec",
                                                           "mtu",
                                                           "m",
                                                           "peer_address",
                                                           "pa",
                                                           "k",
                                                           "type",
                                                           "t",
                                                           "dpd-action",
                                                           "dpdact",
                                                           "subnets",
                                                           "cs",
                                                           "dpd-interval",
                                                           "dpdint",
                                                           "dpd-timeout",
                                                           "dpdtout",
                                                           "name",
                                                           "n",
                                                           "gateway",
                                                           "g",
                                                           "connection_id",
                                                           "connid",
                                                           "customer_ip",
                                                           "cip",
                                                           "space",
                                                           "s",
                                                           "status",
                                                           "st"};
  return names;
}

void checkArguments(const FlagSet& flagSet) {
  const auto& allowed = canBeEmptyFlags();
  // Every registered flag is checked by its current value, given or not. A default of "" or "-1"
  // fails unless the name is listed.
  for (const Flag* flag : flagSet.All()) {
    std::string value = flag->value->String();
    if ((value.empty() || value == "-1") && !allowed.count(flag->name)) {
      // Failed ends the command, so only the first offending flag, in the order All gives, is
      // reported.
      terminal::StdUI().Failed(
          "%s", {i18n::T("Missing value for argument '{{.Cmd}}': {{.Usage}}",
                         {{"Cmd", terminal::CommandColor(flag->name)}, {"Usage", flag->usage}})});
    }
  }
}

// args[0] and args[1] are skipped; then come n positional words, then the options. With n = 1 and
// five words, args[2] is positional and args[3..4] are options.
std::pair<std::vector<std::string>, base::Error> MultiCmd::parseFlagset(FlagSetDescriptor& descriptor) {
  FlagSet& flagSet = *descriptor.flagSet;
  const OptionTexts& t = optionTexts();
  const size_t n = static_cast<size_t>(descriptor.numExpectedPositionalArgs);

  // Both spellings bind debugFlag, so either one sets it.
  flagSet.BoolVar(&debugFlag, "verbose", t.debugFlagDefault, t.debugFlagHelp);
  flagSet.BoolVar(&debugFlag, "v", t.debugFlagDefault, shortHandHelp(t.debugFlagHelp));

  // The computed endpoint is needed first, since it becomes the option's default.
  auto [endpoint, endpointErr] = getCalculatedCFServiceEndpoint();
  if (endpointErr) {
    terminal::StdUI().Failed(
        "%s", {i18n::T("Error on getting service endpoint: {{.Err}}", {{"Err", endpointErr}})});
  }
  flagSet.StringVar(&serviceEndpoint, "service-endpoint", endpoint, t.serviceEndpointHelp);
  flagSet.BoolVar(&printDefaults, "print-defaults", false, t.printDefaultsHelp);
  flagSet.BoolVar(&printDefaults, "pd", false, shortHandHelp(t.printDefaultsHelp));

  // The usage is looked up before any other check because every parse error below quotes it.
  auto [usage, usageErr] = getUsageForTrimmedCommand();
  if (usageErr) {
    return {
        {},
        base::Error::Wrap(i18n::T("Error occurred on parsing command line. Could not find usage for command "
                                  "'{{.Cmd}}': {{.Err}}\n",
                                  {{"Cmd", originalCmd}, {"Err", usageErr}}),
                          usageErr)};
  }

  // Options count as words here: only the length is compared.
  if (args.size() < n + 2) {
    // Fewer than n + 2 words cannot hold the positional arguments.
    return {{},
            base::Error::New(i18n::T("Error occurred on parsing command line. {{.Num}} argument(s) were "
                                     "expected.\n\nUsage:\n\n{{.Usage}}",
                                     {{"Num", descriptor.numExpectedPositionalArgs}, {"Usage", usage}}))};
  }

  // The flag parser sees only what follows the positional arguments.
  std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(n + 2), args.end());
  if (auto err = flagSet.Parse(words)) {
    return {
        {},
        base::Error::Wrap(i18n::T("Error occurred on parsing command line: {{.Err}}\n\nUSAGE:\n{{.Usage}}",
                                  {{"Err", err}, {"Usage", usage}}),
                          err)};
  }
  // Any words left after the options are rejected rather than ignored.
  if (!flagSet.Args().empty()) {
    return {{},
            base::Error::New(i18n::T("Error occurred on parsing command line. Positional argument(s) were "
                                     "unexpected.\n\nUSAGE:\n{{.Usage}}",
                                     {{"Usage", usage}}))};
  }
  // This records whether the endpoint was given, as distinct from merely holding the default.
  serviceEndpointGiven = flagSet.IsSet("service-endpoint");

  // -v asks for the trace even when ZELCORA_TRACE left it off.
  bool verboseGiven = flagSet.IsSet("verbose") || flagSet.IsSet("v");
  // The logger is replaced only while it is the null logger, so a trace already active from
  // ZELCORA_TRACE is kept.
  if (verboseGiven && debugFlag && dynamic_cast<trace::NullLogger*>(&trace::Logger())) {
    trace::SetLogger(trace::NewLogger("true"));
  }

  // This runs before checkArguments, so empty required values cannot block printing the defaults.
  // The Abort carries "0".
  if (printDefaults) {
    flagSet.SetOutput(terminal::Stdout());
    flagSet.PrintDefaults();
    terminal::Stdout().flush();
    throw base::Abort("0");
  }

  // Reached only after a successful parse and no print-defaults.
  checkArguments(flagSet);

  // The current space is read only once the line has passed every check.
  runtime::Space space = cli->CurrentSpace();
  spaceGuid = space.Guid;
  spaceName = space.Name;

  // Only the n positional words are returned; the options live in the flag variables.
  return {std::vector<std::string>(args.begin() + 2, args.begin() + static_cast<std::ptrdiff_t>(n + 2)), {}};
}

}  // namespace vpn
