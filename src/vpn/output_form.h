// How a run writes the service's answers: tables for people (the default),
// one JSON document for programs, or every field of each object (detail),
// chosen by CF_VPN_OUTPUT; and how the tables are laid out at a terminal,
// by CF_VPN_COLUMNS and CF_VPN_WIDTH.
#pragma once

#include <optional>
#include <string_view>

#include "answer/columns.h"
#include "answer/display.h"
#include "base/error.h"
#include "base/expected.h"
#include "vpn/settings.h"

namespace vpn {

enum class OutputForm { Table, Json, Detail };

// The form a run's answers take, read once at start-up and passed down.
struct OutputChoice {
  OutputForm form = OutputForm::Table;
  // A value that is no choice: the run fails with it before anything else.
  base::Error error;

  // Whether the run's messages go to standard error: the JSON form, or a
  // value that is no choice (its failure goes there). Tables and the detail
  // view leave them on standard output.
  bool MessagesOnStandardError() const { return form == OutputForm::Json || error; }
};

// CF_VPN_OUTPUT (`value`, "" when unset): "" or "table" gives Table, "json"
// gives Json, "detail" gives Detail; any other value gives Table and an
// error naming the allowed values.
OutputChoice ReadOutputForm(std::string_view value);

// How the tables of a run are laid out; unset, the kind's columns as they are.
struct TableChoice {
  std::optional<answer::ChosenColumns> columns;  // CF_VPN_COLUMNS
  int width = 0;                                 // CF_VPN_WIDTH: the columns a table fits, 0 for no fitting
};

// Reads CF_VPN_COLUMNS of `settings` against `layout`, the tables of `what`
// ("ikes"; see answer::ChooseColumns), and CF_VPN_WIDTH: "fit" for the width
// of the terminal (terminal::OutputColumns; none, no fitting), or a whole
// number of columns above 0. Unset or empty, each leaves the table as it
// is; a value that is none of these is the error, naming its variable.
base::Expected<TableChoice> ReadTableChoice(const answer::Layout& layout, std::string_view what,
                                            const Settings& settings);

}  // namespace vpn
