// The table of service answers: one column per field in the caller's
// order, widths in terminal columns, a bold header line. Control bytes of
// a cell are shown escaped (\x1b, \u009b, \n), so that a text from the
// service can neither drive the terminal nor break a row.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "terminal/ui.h"

namespace clitable {

// Bounds of a table printed line by line, so that no answer can take the
// memory of the machine: the cells of one row, and one printed line.
// A whole answer's text (64 MiB at most) fits in one cell.
inline constexpr size_t kMaxRowBytes = size_t{80} << 20;
inline constexpr size_t kMaxLineBytes = size_t{96} << 20;

// A table that would exceed those bounds; what() is the user's message.
class TooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Table {
 public:
  explicit Table(std::vector<std::string> fields);

  bool hide_head = false;
  bool markdown = false;  // accepted for callers; the output is the same

  // Converts the record (a JSON object) into cell texts and widens columns.
  void AddRow(const nlohmann::json& row);
  // Writes through `ui`; "No resource were found." without rows.
  void Print(terminal::UI& ui) const;

  // Gives each row to the sink, its cells in the order of the fields.
  using RowSink = std::function<void(std::vector<std::string>& cells)>;
  using RowSource = std::function<void(const RowSink&)>;
  // Prints rows that are made again instead of kept: `rows` runs twice,
  // once to measure the columns, once to print line by line. For a table
  // without rows of its own. Throws TooLarge, before printing anything,
  // when a line would exceed kMaxLineBytes.
  void PrintStreamed(terminal::UI& ui, const RowSource& rows);

  std::string GetHead() const;

 private:
  // Escapes the cells in place and widens the columns.
  void Measure(std::vector<std::string>& cells);
  void PrintHead(terminal::UI& ui) const;
  // The line of one row (cells escaped), built in `line`.
  void RowString(const std::string* cells, std::string& line) const;
  void FieldString(size_t field, std::string_view value, std::string& line) const;

  std::vector<std::string> fields_;
  // Fields of the same name share one width: the index of the first.
  std::vector<size_t> width_of_;
  std::vector<int> name_widths_;
  std::vector<int> field_sizes_;
  std::vector<size_t> field_bytes_;  // most bytes of a cell beyond its width, per field
  // Rows kept by AddRow, one cell per field, row after row.
  std::vector<std::string> cells_;
  size_t row_count_ = 0;
};

// The cell text of one value of a record.
std::string CellText(const nlohmann::json& value);

// The cell text of the value at `pos` of a checked JSON text: the same as
// CellText of the value nlohmann::json would read there. When `without` is
// given and the value is an object, that member is left out. Throws
// TooLarge (a row too large) beyond `limit` bytes.
std::string CellText(const base::JsonText& doc, size_t pos, size_t limit = kMaxRowBytes,
                     const std::string_view* without = nullptr);

}  // namespace clitable
