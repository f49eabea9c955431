// The options every command shares, their start-up texts, and the parse of
// a command's words against its option set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/expected.h"
#include "cli/flags.h"

namespace cli {

// The help texts and the verbose default, translated and coloured once at
// start-up (after T and the colours are ready).
struct OptionTexts {
  std::string print_defaults_help;
  std::string debug_flag_help;
  bool debug_flag_default = false;
  std::string service_endpoint_help;
};

// `trace_setting` is ZELCORA_TRACE as set, `endpoint_variable` the name of
// the variable -service-endpoint overrides.
void InitOptionTexts(std::string_view trace_setting, std::string_view trace_variable,
                     std::string_view endpoint_variable);
const OptionTexts& GetOptionTexts();

// `help` followed by the translated " (shorthand)".
std::string ShortHandHelp(std::string_view help);

// The words that ask for a command's help in its NAME position: -h, -help,
// --h, --help.
bool IsHelpWord(std::string_view word);

// ZELCORA_TRACE (`trace_setting`) read as a boolean; any other non-empty
// value (a file) is true.
bool GetDefaultDebugValue(std::string_view trace_setting);

// "CF_" + "VPN" + "_" + upper-cased name: the plug-in's own variables.
std::string GetCfEnvVarName(std::string_view name);

// The values of the common options after a parse.
struct CommonOptions {
  bool debug_flag = false;
  std::string service_endpoint;
  bool service_endpoint_given = false;  // -service-endpoint on the command line
  bool print_defaults = false;
};

// Adds the common options (service-endpoint defaulting to
// `endpoint_default`) to `flag_set` and parses `words`, the command line
// after the command's name: `positional_count` positional arguments, then
// the options. Returns the positional arguments or a finished message
// naming `usage`. -v turns the trace on; with print-defaults the caller
// shows the listing (FlagSet::Defaults) instead of running the command. A
// parse error leaves the parser's complaint in the set
// (FlagSet::TakeReport). The set keeps pointing at `common`, which must live
// as long as it.
base::Expected<std::vector<std::string>> ParseCommandLine(FlagSet& flag_set, int positional_count,
                                                          const std::vector<std::string>& words,
                                                          const std::string& usage,
                                                          const std::string& endpoint_default,
                                                          CommonOptions& common);

// A command's help: "USAGE:", its usage line, then "OPTIONS:" and the
// listing of its options with the common ones added (bound to `common`).
std::string CommandHelp(FlagSet& flag_set, const std::string& usage, const std::string& endpoint_default,
                        CommonOptions& common);

// The message for the first option (in lexical order) whose value is empty
// or "-1" although it may not be.
base::Error CheckArguments(const FlagSet& flag_set);

}  // namespace cli
