/*
 * Builds the shared option texts once at start-up, adds the common options to each command's
 * FlagSet, and splits a command's words into positional arguments and options. InitOptionTexts
 * must run before any command defines options, because DefineCommonOptions reads the stored texts.
 * ParseCommandLine returns the positional words, records whether -service-endpoint was typed, and
 * can switch the trace on for -v.
 */
#include "cli/options.h"

#include <ostream>

#include "base/secrets.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "terminal/color.h"
#include "trace/trace.h"

namespace cli {
namespace {

// The plug-in's namespace on the host, the middle of its variables' names.
constexpr std::string_view kRootCmd = "vpn";

// A single static instance, filled by InitOptionTexts and read through GetOptionTexts.
OptionTexts& Texts() {
  static OptionTexts t;
  return t;
}

// Every option a command shares, bound to `common`.
void DefineCommonOptions(FlagSet& flag_set, const std::string& endpoint_default, CommonOptions& common) {
  const OptionTexts& t = GetOptionTexts();
  // -verbose and -v write the same bool, as do -print-defaults and -pd. IsSet still tells the
  // names apart.
  flag_set.BoolVar(&common.debug_flag, "verbose", t.debug_flag_default, t.debug_flag_help);
  flag_set.BoolVar(&common.debug_flag, "v", t.debug_flag_default, ShortHandHelp(t.debug_flag_help));
  flag_set.StringVar(&common.service_endpoint, "service-endpoint", endpoint_default, t.service_endpoint_help);
  // Every listing shows the default: a password in it is masked.
  flag_set.ShowDefaultAs("service-endpoint", base::MaskUrlPassword(endpoint_default, endpoint_default));
  flag_set.BoolVar(&common.print_defaults, "print-defaults", false, t.print_defaults_help);
  flag_set.BoolVar(&common.print_defaults, "pd", false, ShortHandHelp(t.print_defaults_help));
}

}  // namespace

void InitOptionTexts(std::string_view trace_setting, std::string_view trace_variable,
                     std::string_view endpoint_variable) {
  OptionTexts& t = Texts();
  t.print_defaults_help = i18n::T("print the default flag values and exit without executing the command");
  t.debug_flag_help = i18n::T(
      "Show REST communication with service as it is performed. Defaults to value of '{{.TraceEnvVar}}' "
      "environment variable.",
      {{"TraceEnvVar", terminal::CommandColor(trace_variable)}});
  // Read once here, so the verbose default does not follow later changes to the setting.
  t.debug_flag_default = GetDefaultDebugValue(trace_setting);
  t.service_endpoint_help =
      i18n::T("Override ${{.EnvVar}} with scheme://hostname:port of the {{.RootCmd}} service.",
              {{"EnvVar", std::string(endpoint_variable)}, {"RootCmd", kRootCmd}});
}

const OptionTexts& GetOptionTexts() { return Texts(); }

std::string ShortHandHelp(std::string_view help) { return std::string(help) + i18n::T(" (shorthand)"); }

bool IsHelpWord(std::string_view word) {
  return word == "-h" || word == "-help" || word == "--h" || word == "--help";
}

std::string CommandHelp(FlagSet& flag_set, const std::string& usage, const std::string& endpoint_default,
                        CommonOptions& common) {
  DefineCommonOptions(flag_set, endpoint_default, common);
  return "USAGE:\n" + usage + "\n\nOPTIONS:\n" + flag_set.Defaults();
}

bool GetDefaultDebugValue(std::string_view trace_setting) {
  const std::string env(trace_setting);
  // An empty setting means off. "false" gives false, while "yes" or a file path is not a boolean
  // and gives true.
  if (env.empty()) return false;
  bool ok = false;
  bool v = ParseBool(env, ok);
  return ok ? v : true;
}

std::string GetCfEnvVarName(std::string_view name) {
  // Dashes become underscores; "vpn" has none, so GetCfEnvVarName("endpoint") is
  // "CF_VPN_ENDPOINT".
  std::string root(kRootCmd);
  for (char& c : root) {
    if (c == '-') c = '_';
  }
  return "CF_" + base::Upper(root) + "_" + base::Upper(name);
}

base::Error CheckArguments(const FlagSet& flag_set) {
  // Aliases are checked separately. The first name in lexical order whose value fails is the one
  // reported.
  for (const Flag* flag : flag_set.All()) {
    std::string value = flag->value->String();
    // Booleans never match here, because their String is "true" or "false".
    if ((value.empty() || value == "-1") && flag->empty == Empty::Refused) {
      return base::Error::New(i18n::T("Missing value for argument '{{.Cmd}}': {{.Usage}}",
                                      {{"Cmd", terminal::CommandColor(flag->name)}, {"Usage", flag->usage}}));
    }
  }
  return {};
}

base::Expected<std::vector<std::string>> ParseCommandLine(FlagSet& flag_set, int positional_count,
                                                          const std::vector<std::string>& words,
                                                          const std::string& usage,
                                                          const std::string& endpoint_default,
                                                          CommonOptions& common) {
  const size_t n = static_cast<size_t>(positional_count);
  // A set given to this and CommandHelp both, or to either one twice, throws from FlagSet::Var on
  // the repeated names.
  DefineCommonOptions(flag_set, endpoint_default, common);

  // Options count as words here: only the length is compared.
  if (words.size() < n) {
    return base::Error::New(i18n::T(
        "Error occurred on parsing command line. {{.Num}} argument(s) were expected.\n\nUsage:\n\n{{.Usage}}",
        {{"Num", positional_count}, {"Usage", usage}}));
  }

  // The first n words are positional, and the rest go to the option parser. With n = 1, {"name",
  // "-v"} gives positional {"name"} and options {"-v"}.
  const auto options_begin = words.begin() + static_cast<std::ptrdiff_t>(n);
  if (auto err = flag_set.Parse(std::vector<std::string>(options_begin, words.end()))) {
    // The parser's complaint and listing are already in the set's report; this message adds the
    // command's usage.
    return base::Error::Wrap(i18n::T("Error occurred on parsing command line: {{.Err}}\n\nUSAGE:\n{{.Usage}}",
                                     {{"Err", err}, {"Usage", usage}}),
                             err);
  }
  // Any word left after the options, such as a positional placed after them, is refused.
  if (!flag_set.Args().empty()) {
    return base::Error::New(
        i18n::T("Error occurred on parsing command line. Positional argument(s) were "
                "unexpected.\n\nUSAGE:\n{{.Usage}}",
                {{"Usage", usage}}));
  }
  // Only the long name counts here, since no shorthand is defined for it.
  common.service_endpoint_given = flag_set.IsSet("service-endpoint");

  // -v asks for the trace even when ZELCORA_TRACE left it off.
  bool verbose_given = flag_set.IsSet("verbose") || flag_set.IsSet("v");
  // The logger is replaced only while the current one is the NullLogger, so a trace already set up
  // is kept.
  if (verbose_given && common.debug_flag && dynamic_cast<trace::NullLogger*>(&trace::Logger())) {
    trace::SetLogger(trace::NewLogger("true"));
  }

  // Copies of the first n words, in their order.
  return std::vector<std::string>(words.begin(), options_begin);
}

}  // namespace cli
