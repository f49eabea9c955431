// The options every command shares, their start-up texts, and the parse of
// a rewritten command line against a command's option set.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cli/flags.h"

namespace cli {

// What a command hands to parseFlagset.
struct FlagSetDescriptor {
  std::string name;  // the command as the host gave it
  int numExpectedPositionalArgs = 0;
  FlagSet* flagSet = nullptr;
};

// The help texts and the verbose default, translated and coloured once at
// start-up (after T and the colours are ready).
struct OptionTexts {
  std::string printDefaultsHelp;
  std::string debugFlagHelp;
  bool debugFlagDefault = false;
  std::string serviceEndpointHelp;
};

void InitOptionTexts();
const OptionTexts& optionTexts();

// `help` followed by the translated " (shorthand)".
std::string shortHandHelp(std::string_view help);

// The words that ask for a command's help in its NAME position: -h, -help,
// --h, --help.
bool isHelpWord(std::string_view word);

// `text` with the password of `url` (when it has one) masked.
std::string maskUrlPassword(std::string_view text, std::string_view url);

// ZELCORA_TRACE read as a boolean; any other non-empty value (a file) is true.
bool GetDefaultDebugValue();

// "CF_" + "VPN" + "_" + upper-cased name: the plug-in's own variables.
std::string getCfEnvVarName(std::string_view name);

// The values of the common options after a parse.
struct CommonOptions {
  bool debugFlag = false;
  std::string serviceEndpoint;
  bool serviceEndpointGiven = false;  // -service-endpoint on the command line
  bool printDefaults = false;
};

// Adds the common options (service-endpoint defaulting to
// `endpointDefault`) to the descriptor's set and parses `args`, the
// rewritten command line, after its command words. Returns the positional
// arguments or a finished message naming `usage`. -v turns the trace on;
// print-defaults prints the listing and ends the run with status 0. The set
// keeps pointing at `common`, which must live as long as it.
std::pair<std::vector<std::string>, base::Error> parseCommandLine(const FlagSetDescriptor& descriptor,
                                                                  const std::vector<std::string>& args,
                                                                  const std::string& usage,
                                                                  const std::string& endpointDefault,
                                                                  CommonOptions& common);

// A command's help: "USAGE:", its usage line, then "OPTIONS:" and the
// listing of its options with the common ones added (bound to `common`).
std::string commandHelp(FlagSet& flagSet, const std::string& usage, const std::string& endpointDefault,
                        CommonOptions& common);

// The message for the first option (in lexical order) whose value is empty
// or "-1" although it may not be.
base::Error checkArguments(const FlagSet& flagSet);

}  // namespace cli
