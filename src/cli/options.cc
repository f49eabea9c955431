#include "cli/options.h"

#include <ostream>

#include "base/secrets.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "trace/trace.h"

namespace cli {
namespace {

// The plug-in's namespace on the host, the middle of its variables' names.
constexpr std::string_view kRootCmd = "vpn";

OptionTexts& texts() {
  static OptionTexts t;
  return t;
}

// Every option a command shares, bound to `common`.
void defineCommonOptions(FlagSet& flagSet, const std::string& endpointDefault, CommonOptions& common) {
  const OptionTexts& t = optionTexts();
  flagSet.BoolVar(&common.debugFlag, "verbose", t.debugFlagDefault, t.debugFlagHelp);
  flagSet.BoolVar(&common.debugFlag, "v", t.debugFlagDefault, shortHandHelp(t.debugFlagHelp));
  flagSet.StringVar(&common.serviceEndpoint, "service-endpoint", endpointDefault, t.serviceEndpointHelp);
  // Every listing shows the default: a password in it is masked.
  flagSet.ShowDefaultAs("service-endpoint", maskUrlPassword(endpointDefault, endpointDefault));
  flagSet.BoolVar(&common.printDefaults, "print-defaults", false, t.printDefaultsHelp);
  flagSet.BoolVar(&common.printDefaults, "pd", false, shortHandHelp(t.printDefaultsHelp));
}

}  // namespace

void InitOptionTexts() {
  OptionTexts& t = texts();
  t.printDefaultsHelp = i18n::T("print the default flag values and exit without executing the command");
  t.debugFlagHelp = i18n::T(
      "Show REST communication with service as it is performed. Defaults to value of '{{.TraceEnvVar}}' "
      "environment variable.",
      {{"TraceEnvVar", terminal::CommandColor("ZELCORA_TRACE")}});
  t.debugFlagDefault = GetDefaultDebugValue();
  t.serviceEndpointHelp =
      i18n::T("Override ${{.EnvVar}} with scheme://hostname:port of the {{.RootCmd}} service.",
              {{"EnvVar", getCfEnvVarName("ENDPOINT")}, {"RootCmd", kRootCmd}});
}

const OptionTexts& optionTexts() { return texts(); }

std::string shortHandHelp(std::string_view help) { return std::string(help) + i18n::T(" (shorthand)"); }

bool isHelpWord(std::string_view word) {
  return word == "-h" || word == "-help" || word == "--h" || word == "--help";
}

std::string maskUrlPassword(std::string_view text, std::string_view url) {
  base::Secrets secrets;
  secrets.AddUrlPassword(url);
  return secrets.Mask(text);
}

std::string commandHelp(FlagSet& flagSet, const std::string& usage, const std::string& endpointDefault,
                        CommonOptions& common) {
  defineCommonOptions(flagSet, endpointDefault, common);
  return "USAGE:\n" + usage + "\n\nOPTIONS:\n" + flagSet.Defaults();
}

bool GetDefaultDebugValue() {
  std::string env = base::Env("ZELCORA_TRACE");
  if (env.empty()) return false;
  bool ok = false;
  bool v = ParseBool(env, ok);
  return ok ? v : true;
}

std::string getCfEnvVarName(std::string_view name) {
  std::string root(kRootCmd);
  for (char& c : root) {
    if (c == '-') c = '_';
  }
  return "CF_" + base::Upper(root) + "_" + base::Upper(name);
}

base::Error checkArguments(const FlagSet& flagSet) {
  for (const Flag* flag : flagSet.All()) {
    std::string value = flag->value->String();
    if ((value.empty() || value == "-1") && flag->empty == Empty::Refused) {
      return base::Error::New(i18n::T("Missing value for argument '{{.Cmd}}': {{.Usage}}",
                                      {{"Cmd", terminal::CommandColor(flag->name)}, {"Usage", flag->usage}}));
    }
  }
  return {};
}

std::pair<std::vector<std::string>, base::Error> parseCommandLine(const FlagSetDescriptor& descriptor,
                                                                  const std::vector<std::string>& args,
                                                                  const std::string& usage,
                                                                  const std::string& endpointDefault,
                                                                  CommonOptions& common) {
  FlagSet& flagSet = *descriptor.flagSet;
  const size_t n = static_cast<size_t>(descriptor.numExpectedPositionalArgs);
  defineCommonOptions(flagSet, endpointDefault, common);

  // Options count as words here: only the length is compared.
  if (args.size() < n + 2) {
    return {{},
            base::Error::New(i18n::T("Error occurred on parsing command line. {{.Num}} argument(s) were "
                                     "expected.\n\nUsage:\n\n{{.Usage}}",
                                     {{"Num", descriptor.numExpectedPositionalArgs}, {"Usage", usage}}))};
  }

  std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(n + 2), args.end());
  if (auto err = flagSet.Parse(words)) {
    return {
        {},
        base::Error::Wrap(i18n::T("Error occurred on parsing command line: {{.Err}}\n\nUSAGE:\n{{.Usage}}",
                                  {{"Err", err}, {"Usage", usage}}),
                          err)};
  }
  if (!flagSet.Args().empty()) {
    return {{},
            base::Error::New(i18n::T("Error occurred on parsing command line. Positional argument(s) were "
                                     "unexpected.\n\nUSAGE:\n{{.Usage}}",
                                     {{"Usage", usage}}))};
  }
  common.serviceEndpointGiven = flagSet.IsSet("service-endpoint");

  // -v asks for the trace even when ZELCORA_TRACE left it off.
  bool verboseGiven = flagSet.IsSet("verbose") || flagSet.IsSet("v");
  if (verboseGiven && common.debugFlag && dynamic_cast<trace::NullLogger*>(&trace::Logger())) {
    trace::SetLogger(trace::NewLogger("true"));
  }

  if (common.printDefaults) {
    flagSet.SetOutput(terminal::Stdout());
    flagSet.PrintDefaults();
    // The end of the run flushes, and turns a lost listing into a failure.
    throw base::Abort::Quiet(0);
  }
  return {std::vector<std::string>(args.begin() + 2, args.begin() + static_cast<std::ptrdiff_t>(n + 2)), {}};
}

}  // namespace cli
