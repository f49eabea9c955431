// The command line of one command parsed against its option set: the common
// options, the checks of the service endpoint and of missing values, the
// help words, and the current space read from the login state.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "cli/flags.h"
#include "cli/options.h"
#include "terminal/ui.h"
#include "vpn/command.h"
#include "vpn/login_state.h"
#include "vpn/settings.h"

namespace vpn {

// What the parse leaves for the command.
struct Parsed {
  // Shown on standard output instead of running the command: the command's
  // help (a help word as its NAME) or the option listing (-print-defaults).
  std::optional<std::string> output;
  std::vector<std::string> positional;
  SpaceRef space;
  std::string request_base;            // where requests go (endpoint.h RequestBase)
  std::chrono::seconds time_limit{0};  // of the exchange (endpoint.h ExchangeTimeLimit)
};

// Parses the command's line into `flag_set`, which holds the command's own
// options; the common options are added and bound to `common`, which must
// outlive the set. CF_VPN_ENDPOINT and CF_VPN_TIMEOUT of `settings` are
// checked here. The parser's complaint goes to `ui` (Diagnose).
base::Expected<Parsed> ParseCommand(const Command& command, int positional_count, cli::FlagSet& flag_set,
                                    cli::CommonOptions& common, const Settings& settings, LoginState& login,
                                    terminal::UI& ui);

}  // namespace vpn
