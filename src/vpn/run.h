// The top of a command run: the one place where a run ends. It resolves the
// command, runs its family, and shows the outcome: FAILED and the reason
// (or a plain reason), or the run's output on standard output.
#pragma once

#include <string>
#include <vector>

#include "base/expected.h"
#include "terminal/ui.h"
#include "vpn/login_state.h"
#include "vpn/output_form.h"

namespace vpn {

// Runs one command line as the host gives it ("ike-create", "NAME", ...) and
// returns the exit status. `cf_file` is the Cloud Foundry file of the run's
// home directories. Messages go through `ui` when given, else the standard
// UI that the output form picks.
int RunCommand(LoginState& login, const std::vector<std::string>& command_line, const OutputChoice& output,
               const base::Expected<std::string>& cf_file, terminal::UI* ui = nullptr);

}  // namespace vpn
