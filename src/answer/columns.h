// The columns a table shows when the user names them (CF_VPN_COLUMNS):
// headings as the table prints them or the names of the answer's members,
// checked against a kind's layout before any request.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer/answer.h"
#include "answer/display.h"
#include "base/expected.h"
#include "base/secrets.h"

namespace answer {

// The chosen columns and what the table hides with them. Its layout points
// into it: it may move, not be copied.
class ChosenColumns {
 public:
  ChosenColumns(ChosenColumns&&) = default;
  ChosenColumns& operator=(ChosenColumns&&) = default;
  ChosenColumns(const ChosenColumns&) = delete;
  ChosenColumns& operator=(const ChosenColumns&) = delete;

  // The columns in the order named; the layout's hidden keys but the ones
  // named, which show.
  Layout ToLayout() const { return {columns_, hidden_}; }

 private:
  friend base::Expected<ChosenColumns> ChooseColumns(std::string_view text, const Layout& layout,
                                                     std::string_view variable, std::string_view what);
  ChosenColumns() = default;

  std::vector<std::string> members_;  // names that are no column of the layout
  std::vector<Column> columns_;       // their names point into the layout or members_
  std::vector<std::string_view> hidden_;
};

// The columns `text` names, separated by commas (blanks around a name do not
// count): a heading of one of the layout's columns as the table prints it or
// that column's member name, in any letter case ("Peer id", "peer_id"),
// which keeps the column's cell rule; or the name of any other member as the
// service spells it, lower-case letters, digits and "_" ("admin_state"),
// read with the plain rule. A name of a member that holds a key, an empty
// name and any other name are errors naming `variable`; the last lists the
// columns of `what` ("ikes").
base::Expected<ChosenColumns> ChooseColumns(std::string_view text, const Layout& layout,
                                            std::string_view variable, std::string_view what);

// For each column of `layout` whose bit of `held` (see ShowTable) is unset,
// the member of the answer's objects nearest to its name, within two edits
// (base::EditDistance), as the service spells members and holding no secret
// of `secrets`; "" for a column held or with no member that near. Reads the
// objects' keys once more: for a table whose chosen columns missed.
std::vector<std::string> NearestMembers(const Answer& answer, const Layout& layout,
                                        const std::vector<bool>& held, const base::Secrets& secrets);

}  // namespace answer
