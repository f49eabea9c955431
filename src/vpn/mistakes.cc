/*
 * Reports mistakes that do not stop a command, each as a line through ui.Diagnose: options the
 * kind's record does not send, chosen columns the answer lacks, and close command names for an
 * unknown command word. NearestCommands ranks CommandNames by bounded edit distance, and
 * SuggestNearestCommands formats that list after checking that the word is no command.
 */
#include "vpn/mistakes.h"

#include <string>

#include "base/format.h"
#include "base/strings.h"
#include "i18n/translate.h"
#include "vpn/catalog.h"

namespace vpn {
namespace {

using i18n::T;

// This is the bound handed to EditDistance. A name more than two edits away is never suggested.
constexpr size_t kMostEdits = 2;

}  // namespace

void WarnUnsentOptions(terminal::UI& ui, const cli::FlagSet& flag_set, std::span<const Member> members,
                       RecordForm form, std::string_view command_name) {
  // A given option passes silently when some member of the record takes it in this form.
  for (const GivenOption& given : GivenOptions(flag_set, form)) {
    if (TakesOption(members, given.option, form)) continue;
    ui.Diagnose(base::Sprintf(T("Warning: -%s does not apply to %s and was not sent.\n"),
                              {given.name, std::string(command_name)}));
  }
}

void WarnAbsentColumns(terminal::UI& ui, const answer::Layout& layout, const std::vector<bool>& held,
                       const std::vector<std::string>& nearest, std::string_view variable) {
  // Both sizes bound the loop, so an empty `held` (an answer without objects) prints nothing.
  for (size_t i = 0; i < held.size() && i < layout.columns.size(); ++i) {
    if (held[i]) continue;
    const std::string column(layout.columns[i].name);
    // An empty entry means no member came close enough to offer.
    if (i < nearest.size() && !nearest[i].empty()) {
      ui.Diagnose(
          base::Sprintf(T("Warning: %s names %s, which no object of the answer has: did you mean %s?\n"),
                        {std::string(variable), column, nearest[i]}));
    } else {
      ui.Diagnose(base::Sprintf(T("Warning: %s names %s, which no object of the answer has.\n"),
                                {std::string(variable), column}));
    }
  }
}

std::vector<std::string_view> NearestCommands(std::string_view word) {
  // "ike-" is a command cut short, not misspelt: "ike" would mislead.
  if (!word.empty() && word.back() == '-') return {};
  std::vector<std::string_view> nearest;
  // The counter starts one above the limit, so the first name within two edits sets it.
  size_t least = kMostEdits + 1;
  for (const std::string_view name : CommandNames()) {
    // An exact match ends the search empty, even when other names were already collected.
    if (name == word) return {};
    const size_t distance = base::EditDistance(word, name, kMostEdits);
    // A strictly closer name clears the list, and ties are appended in catalogue order. Distances
    // 2, 1, 1 for A, B, C give [B, C].
    if (distance < least) {
      least = distance;
      nearest.clear();
    }
    if (distance == least && distance <= kMostEdits) nearest.push_back(name);
  }
  return nearest;
}

void SuggestNearestCommands(terminal::UI& ui, const std::vector<std::string>& command_line) {
  // A word that CommandUsage recognises gets no suggestion.
  if (command_line.empty() || CommandUsage(command_line[0])) return;
  const std::vector<std::string_view> nearest = NearestCommands(command_line[0]);
  if (nearest.empty()) return;
  std::string text = T("Did you mean this?") + "\n";
  for (const std::string_view name : nearest) {
    text += "\tzelcora vpn ";
    text += name;
    text += '\n';
  }
  ui.Diagnose(text);
}

}  // namespace vpn
