// The four command families: show (a list or one object) and the three
// changes (create, update, delete), which share one path parameterised by
// their verb. Each runs straight down: parse, progress line, request, the
// answer checked; what is shown, and failures, go back to the top of the
// run as values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "answer/answer.h"
#include "answer/display.h"
#include "base/error.h"
#include "base/expected.h"
#include "terminal/ui.h"
#include "vpn/command.h"
#include "vpn/login_state.h"
#include "vpn/output_form.h"
#include "vpn/service.h"
#include "vpn/settings.h"

namespace vpn {

// What a command uses besides its command line.
struct RunContext {
  terminal::UI& ui;  // every message of the run goes through it
  LoginState& login;
  const Settings& settings;
  base::Expected<std::string> cf_file;  // the Cloud Foundry file, whose tokens cf's trace must not show
  OutputForm form = OutputForm::Table;
};

// A checked answer of the service, to be shown in the run's output form.
struct ShownAnswer {
  // Kept where it is: `checked` reads its body in place, and a short body
  // lives inside the string itself.
  std::unique_ptr<const ServiceReply> reply;  // the body and its secrets
  answer::Answer checked;
  const Kind* kind = nullptr;
  TableChoice table{};           // the columns and width of its table (not read for the JSON form)
  bool only_when_shown = false;  // a deletion: only an object the table would show
};

// How a command ended, for the top of the run to show: the answer first
// when there is one, then the failure, or OK and the success text.
struct Outcome {
  // A command's help or the option listing, for standard output.
  std::string output{};
  std::optional<ShownAnswer> answer{};
  // An answer below 400 of another status than the one asked for.
  base::Error failure{};
  bool ok = false;        // "OK" and `success` close the run
  std::string success{};  // may be empty: an empty line
};

base::Expected<Outcome> RunShow(const Command& command, const RunContext& run);
base::Expected<Outcome> RunChange(const Command& command, const RunContext& run);

}  // namespace vpn
