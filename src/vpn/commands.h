// The four command families: show (a list or one object) and the three
// changes (create, update, delete), which share one path parameterised by
// their verb. Each runs straight down: parse, progress line, request,
// answer; failures come back as errors for the top of the run to show.
#pragma once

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

namespace vpn {

// An answer whose JSON form is the run's output: printed last, only when
// the run succeeds, and only once checked.
struct JsonDocument {
  explicit JsonDocument(ServiceReply received) : reply(std::move(received)) {}
  ServiceReply reply;                     // the body `checked` reads in place
  std::optional<answer::Answer> checked;  // none: nothing to print
  answer::Layout layout;
  bool only_when_shown = false;  // a deletion: only an object the table would show
};

// What a command uses besides its command line.
struct RunContext {
  terminal::UI& ui;  // every message of the run goes through it
  LoginState& login;
  base::Expected<std::string> cf_file;  // the Cloud Foundry file, whose tokens cf's trace must not show
  OutputForm form = OutputForm::Table;
  bool indent = false;  // the JSON form indented (standard output is a terminal)
  // What goes to standard output when the run succeeds: a command's help,
  // the option listing, or the JSON document of the answer.
  std::string output;
  std::optional<JsonDocument> document{};
  // The columns and width of the tables (not read for the JSON form).
  TableChoice table{};
};

base::Error RunShow(const Command& command, RunContext& run);
base::Error RunChange(const Command& command, RunContext& run);

}  // namespace vpn
