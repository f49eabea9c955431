// The top of a command run: the one place where a run ends. It resolves the
// command, runs its family, and shows the outcome: the answer in the run's
// output form, FAILED and the reason (or a plain reason), or OK and the
// success text, and a command's help on standard output.
#pragma once

#include <string>
#include <vector>

#include "base/expected.h"
#include "terminal/ui.h"
#include "vpn/login_state.h"
#include "vpn/output_form.h"
#include "vpn/settings.h"

namespace vpn {

// Runs one command line as the host gives it ("ike-create", "NAME", ...) and
// returns the exit status. `settings` and `output` (read from its
// CF_VPN_OUTPUT) were read once at start-up; `cf_file` is the Cloud Foundry
// file of the run's home directories. Messages go through `ui` when given,
// else the standard UI that the output form picks.
int RunCommand(LoginState& login, const std::vector<std::string>& command_line, const Settings& settings,
               const OutputChoice& output, const base::Expected<std::string>& cf_file,
               terminal::UI* ui = nullptr);

}  // namespace vpn
