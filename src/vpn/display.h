// The table of a checked answer: one row per object of its lists, or one
// row for an object answer, the columns of its kind. The values are read in
// place and rows are made again for printing instead of kept, so memory
// stays near the body's size.
#pragma once

#include "base/error.h"
#include "base/secrets.h"
#include "terminal/ui.h"
#include "vpn/answer.h"
#include "vpn/kinds.h"

namespace vpn {

// Whether the answer's top object shows as a table: two entries or more
// left once the kind's hidden keys are gone.
bool ObjectShown(const Answer& answer, const Kind& kind);

// Prints the answer's table through `ui`, no cell showing a secret; an
// object that ObjectShown refuses and a list answer without lists print
// nothing. A table too large to show is an error, before its first line.
base::Error ShowTable(terminal::UI& ui, const Answer& answer, const Kind& kind, const base::Secrets& secrets);

}  // namespace vpn
