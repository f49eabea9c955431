// The four command families: show (a list or one object) and the three
// changes (create, update, delete), which share one path parameterised by
// their verb. Each runs straight down: parse, progress line, request,
// answer; failures come back as errors for the top of the run to show.
#pragma once

#include <string>

#include "base/error.h"
#include "base/expected.h"
#include "terminal/ui.h"
#include "vpn/command.h"
#include "vpn/login_state.h"
#include "vpn/output_form.h"

namespace vpn {

// What a command uses besides its command line.
struct RunContext {
  terminal::UI& ui;  // every message of the run goes through it
  LoginState& login;
  base::Expected<std::string> cf_file;  // the Cloud Foundry file, whose tokens cf's trace must not show
  OutputForm form = OutputForm::Table;
  bool indent = false;  // the JSON form indented (standard output is a terminal)
  // What goes to standard output when the run succeeds: the JSON document,
  // a command's help, the option listing.
  std::string output;
};

base::Error RunShow(const Command& command, RunContext& run);
base::Error RunChange(const Command& command, RunContext& run);

}  // namespace vpn
