// Mistakes that do not stop a command, named on standard error whatever the
// output form: options its kind does not send, chosen columns that no object
// of the answer has, and for a word that names no command the nearest ones.
// Standard output and the exit status stay as they are.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer/display.h"
#include "cli/flags.h"
#include "terminal/ui.h"
#include "vpn/record_options.h"
#include "vpn/resources.h"

namespace vpn {

// One line for each option of `flag_set` (defined for `form`) that a record
// of `members` does not take, by the name it was given under.
void WarnUnsentOptions(terminal::UI& ui, const cli::FlagSet& flag_set, std::span<const Member> members,
                       RecordForm form, std::string_view command_name);

// One line for each column of `layout` (the columns `variable` chose) that
// no object of the answer has (not `held`), offering the member nearest to
// its name when there is one (`nearest`, see answer::NearestMembers). An
// answer without objects holds nothing to compare with: `held` is empty.
void WarnAbsentColumns(terminal::UI& ui, const answer::Layout& layout, const std::vector<bool>& held,
                       const std::vector<std::string>& nearest, std::string_view variable);

// The commands nearest to `word` by edit distance, at most 2 (a transposed
// pair counts as one edit; letter case does not count), all of the smallest
// distance in the catalogue's order; none for a command's own name, nor for
// a word cut short after its "-".
std::vector<std::string_view> NearestCommands(std::string_view word);

// For a command line whose command is no command, the nearest commands to
// its name, if any; nothing for any other line.
void SuggestNearestCommands(terminal::UI& ui, const std::vector<std::string>& command_line);

}  // namespace vpn
