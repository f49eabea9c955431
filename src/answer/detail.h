// The detail view of an answer (CF_VPN_OUTPUT=detail): each object as a
// table of two columns, Field and Value, one row per member, so that every
// field the service keeps (admin state, DPD, MTU, ids) can be read.
#pragma once

#include <span>

#include "answer/answer.h"
#include "answer/display.h"
#include "base/error.h"
#include "base/secrets.h"
#include "terminal/ui.h"

namespace answer {

// The Value cell of the member at `pos`: an object of "units" and "value"
// alone (a lifetime) as "3600 seconds"; any other object or array as
// compact JSON without key members at any depth; anything else as a table
// cell shows it. Masked with `secrets`; TooLarge beyond `limit` bytes.
std::string DetailValue(const JsonText& doc, size_t pos, size_t limit, const base::Secrets* secrets);

// Prints one block per object of the answer through `ui`, a blank line
// between blocks: its members in the order the service sent them (a repeated
// member once, where it last stands, with its last value), without the
// members that hold a key (IsKeyMember); with `chosen` columns, those
// members alone, in their order, a missing one empty. Names and values are
// escaped like table cells and masked with `secrets`; an object without a
// member to show prints nothing, and a list answer without one object to
// show says so as the table does. Above 0, `fit_width` fits the blocks to
// that many columns.
base::Error ShowDetail(terminal::UI& ui, const Answer& answer, std::span<const Column> chosen,
                       const base::Secrets& secrets, int fit_width = 0);

}  // namespace answer
