// The options every command shares, their start-up texts, and the checks
// that run after a command line has been parsed.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "vpn/flags.h"

namespace vpn {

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

// ZELCORA_TRACE read as a boolean; any other non-empty value (a file) is true.
bool GetDefaultDebugValue();

// Option names that may keep an empty value.
const std::set<std::string, std::less<>>& canBeEmptyFlags();

// Ends the command through Failed for the first option (in lexical order)
// whose value is empty or "-1" and that may not be empty.
void checkArguments(const FlagSet& flagSet);

}  // namespace vpn
