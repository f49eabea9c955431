// The table of a checked answer: one row per object of its lists, or one
// row for an object answer, the columns of its layout. The values are read
// in place, once to measure the columns and once to print, so memory stays
// near the body's size.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "answer/answer.h"
#include "base/error.h"
#include "base/secrets.h"
#include "terminal/ui.h"

namespace answer {

// How a column's cell is read from an answer object, beyond the value itself.
enum class CellRule {
  Plain,
  // An object shows its "value" member: a lifetime without its units.
  ValueMember,
  // An object keeps only the entry named by the object's "type", one of the
  // column's `entries`: in a list the entry itself, alone the object
  // without the other known entry.
  EntryForType,
};

struct Column {
  std::string_view name;
  CellRule rule = CellRule::Plain;
  std::span<const std::string_view> entries = {};  // EntryForType: the types known
};

// What the table of one kind of object shows.
struct Layout {
  std::span<const Column> columns;
  // Keys that do not count as entries of an answer object: one with fewer
  // than two other entries shows no table.
  std::span<const std::string_view> hidden;
};

// Whether the answer's top object shows as a table: two entries or more
// left once the layout's hidden keys are gone.
bool ObjectShown(const Answer& answer, const Layout& layout);

// Prints the answer's table through `ui`, no cell showing a secret; an
// object that ObjectShown refuses and a list answer without lists print
// nothing. A table too large to show is an error, before its first line.
// Above 0, `fit_width` fits the table to that many columns. Given `held`,
// it gets one bit per column: whether an object of the answer has that
// member; it stays empty when the table reads no row.
base::Error ShowTable(terminal::UI& ui, const Answer& answer, const Layout& layout,
                      const base::Secrets& secrets, int fit_width = 0, std::vector<bool>* held = nullptr);

}  // namespace answer
