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

#include "base/error.h"
#include "base/in_order.h"
#include "base/json_text.h"
#include "base/secrets.h"
#include "terminal/ui.h"

namespace clitable {

// Bounds of a table printed line by line, so that no answer can take the
// memory of the machine: the cells of one row, and one printed line.
// A whole answer's text (64 MiB at most) fits in one cell.
inline constexpr size_t kMaxRowBytes = size_t{80} << 20;
inline constexpr size_t kMaxLineBytes = size_t{96} << 20;
// About the most bytes of lines made at once before they are printed.
inline constexpr size_t kBlockBytes = size_t{128} << 10;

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

  // Gives each row to the sink, its cells in the order of the fields.
  using RowSink = std::function<void(std::span<std::string> cells)>;
  // Rows that are made again instead of kept, in parts read two at a time.
  struct RowParts {
    size_t parts = 1;
    // Gives the rows of `part` to the sink, in order; called once for each
    // part, on thread part % 2.
    std::function<void(size_t part, const RowSink& sink)> read;
    // Row `row` of `part` made again on `thread` (0, the caller's, or 1);
    // the cells are the caller's until its next call on that thread.
    std::function<std::span<std::string>(size_t thread, size_t part, size_t row)> make;
  };
  // Reads every part to measure the columns, then prints the rows line by
  // line, in blocks made two at a time and printed in order; "No resource
  // were found." when there are none. A row too large (TooLarge thrown by
  // `read`) or a line beyond kMaxLineBytes is the error, before anything is
  // printed.
  base::Error Print(terminal::UI& ui, const RowParts& rows);

  std::string GetHead() const;

 private:
  // The columns' sizes as far as the rows read so far need them.
  // Each part's on cache lines of their own: two threads measure at once.
  struct alignas(64) Widths {
    base::OwnLinesVector<int> sizes;     // per field, of the first of its name
    base::OwnLinesVector<size_t> bytes;  // most bytes of a cell beyond its width, per field
    size_t rows = 0;
  };
  // Escapes the cells in place and widens the columns.
  void Measure(std::span<std::string> cells, Widths& widths) const;
  void PrintHead(terminal::UI& ui) const;
  // The line of one row, its cells escaped in place, built in `line`.
  void RowString(std::span<std::string> cells, std::string& line) const;
  // A cell's text and padding; `value_width` is its width in columns.
  void FieldString(size_t field, std::string_view value, int value_width, std::string& line) const;

  std::vector<std::string> fields_;
  // Fields of the same name share one width: the index of the first.
  std::vector<size_t> width_of_;
  std::vector<int> name_widths_;
  std::vector<int> field_sizes_;     // of every row, once measured
  std::vector<size_t> field_bytes_;  // most bytes of a cell beyond its width, per field
};

// The cell text of the value at `pos` of a checked JSON text: the text
// nlohmann::json's reading of the value would give. When `without` is given
// and the value is an object, that member is left out; with `secrets`, each
// string and member name in it is masked on its own. Throws TooLarge beyond
// `limit` bytes: called from the rows of Print.
std::string CellText(const base::JsonText& doc, size_t pos, size_t limit = kMaxRowBytes,
                     const std::string_view* without = nullptr, const base::Secrets* secrets = nullptr);

}  // namespace clitable
