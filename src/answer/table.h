// The table of service answers: one column per field in the caller's
// order, widths in terminal columns, a bold header line. Control bytes and
// invisible characters of a cell are shown escaped (\x1b, \u009b, \u202e,
// \n), so that a text from the service can neither drive the terminal, break
// a row, nor pass for another.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "answer/json_text.h"
#include "base/error.h"
#include "base/secrets.h"
#include "terminal/ui.h"

namespace answer {

// Bounds of a table printed line by line, so that no answer can take the
// memory of the machine: the cells of one row, and one printed line.
// A whole answer's text (64 MiB at most) fits in one cell.
inline constexpr size_t kMaxRowBytes = size_t{80} << 20;
inline constexpr size_t kMaxLineBytes = size_t{96} << 20;
// About the most bytes of lines made before they are printed.
inline constexpr size_t kBlockBytes = size_t{128} << 10;

// The most bytes a table of an answer of `answer_bytes` may print: every row
// is padded to each column's widest cell, so a few wide cells over many
// short rows would print far more than the answer holds.
constexpr size_t MaxTableBytes(size_t answer_bytes) { return 16 * answer_bytes + (size_t{8} << 20); }

// A row beyond kMaxRowBytes, thrown by CellText; Print returns it
// as its error, so it never leaves the printing of a table.
class TooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Table {
 public:
  explicit Table(std::vector<std::string> fields);

  bool hide_head = false;
  // Above 0: a table wider than this many columns is fitted to it (fit.h).
  int fit_width = 0;
  // A table of Field and Value (the detail view's): fitted, it is one block
  // when its values cannot keep their words beside the names.
  bool is_block = false;
  // Whether an empty line follows the table; blocks printed one after the
  // other leave it out but for the last.
  bool blank_after = true;
  // The size of the answer shown, which bounds the table's (MaxTableBytes).
  size_t answer_bytes = 0;
  // Bytes that earlier tables of the same answer printed (the blocks of the
  // detail view): the bound is the answer's, not each table's.
  size_t bytes_before = 0;
  // The number of rows, when it is known before they are read: a table
  // that the least width of its lines already makes too large is refused
  // before any row is read.
  size_t row_count = 0;

  // Gives each row to the sink, its cells in the order of the fields.
  using RowSink = std::function<void(std::span<std::string> cells)>;
  // Gives every row to the sink, in order; read twice instead of kept.
  using Rows = std::function<void(const RowSink& sink)>;
  // Reads the rows once to measure the columns, then again to print them
  // line by line; "No resource were found." when there are none. A row too
  // large (TooLarge thrown by `rows`), a line beyond kMaxLineBytes or a
  // table beyond MaxTableBytes(answer_bytes) with bytes_before is the error,
  // before anything is printed.
  base::Error Print(terminal::UI& ui, const Rows& rows);
  // The error Print gives a table beyond MaxTableBytes.
  static base::Error TooManyBytes();

  std::string GetHead() const;

 private:
  // Escapes the cells in place and widens the columns.
  void Measure(std::span<std::string> cells);
  void PrintHead(terminal::UI& ui) const;
  // The table narrowed to fit_width (in fit.cc); false when it is printed
  // as it is instead: it fits, fits no narrower, is too large, or has no rows.
  bool PrintFitted(terminal::UI& ui, const Rows& rows);
  // The blanks after a cell `value_width` columns wide: its padding and the
  // blank between columns.
  size_t Padding(size_t field, int value_width) const;
  // The heading of a field escaped, as the header line shows it.
  std::string HeadingShown(size_t field) const;

  std::vector<std::string> fields_;
  // Fields of the same name share one width: the index of the first.
  std::vector<size_t> width_of_;
  std::vector<int> name_widths_;
  std::vector<int> field_sizes_;     // of every row, once measured
  std::vector<size_t> field_bytes_;  // most bytes of a cell beyond its width, per field
};

// The cell text of the value at `pos` of a checked JSON text: the text
// nlohmann::json's reading of the value would give, without the members
// that hold a key (IsKeyMember) at any depth. When `without` is given and
// the value is an object, that member is left out too; with `secrets`, each
// string and member name in it is masked on its own, and each number whose
// value is a secret's. Throws TooLarge beyond `limit` bytes: called from the
// rows of Print.
std::string CellText(const JsonText& doc, size_t pos, size_t limit = kMaxRowBytes,
                     const std::string_view* without = nullptr, const base::Secrets* secrets = nullptr);

// The heading of a field as the header line shows it, before escaping:
// "Gateway ip", "Lifetime(s)".
std::string ColumnHeading(std::string_view field);

}  // namespace answer
