/*
 * Buffers rows of strings and writes them to a stream as left-aligned, space-padded columns. Each
 * Print measures the pending rows and the headers, writes the header on its first call only,
 * prints the batch and clears it. Column widths survive between calls and only grow, so later
 * batches can be wider than earlier ones.
 */
#include "hostkit/host_table.h"

#include <algorithm>

#include "terminal/color.h"
#include "terminal/width.h"

namespace hostkit {
namespace {

// Visible characters: colour sequences do not count.
size_t Width(const std::string& text) {
  return static_cast<size_t>(terminal::CharCount(terminal::Decolorize(text)));
}

}  // namespace

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), max_sizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

void PrintableTable::Print() {
  for (const auto& row : rows_) CalculateMaxSize(row);
  CalculateMaxSize(headers_);
  if (!header_printed_) {
    PrintHeader();
    header_printed_ = true;
  }
  for (const auto& row : rows_) PrintRow(row);
  rows_.clear();
}

void PrintableTable::CalculateMaxSize(const std::vector<std::string>& row) {
  // Cells beyond the headers have no column to widen.
  for (size_t i = 0; i < row.size() && i < max_sizes_.size(); ++i) {
    max_sizes_[i] = std::max(max_sizes_[i], Width(row[i]));
  }
}

void PrintableTable::PrintHeader() {
  std::string line;
  for (size_t i = 0; i < headers_.size(); ++i) line += CellValue(i, terminal::HeaderColor(headers_[i]));
  line += '\n';
  writer_ << line;
}

void PrintableTable::PrintRow(const std::vector<std::string>& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i)
    line += CellValue(i, i == 0 ? terminal::TableContentHeaderColor(row[i]) : row[i]);
  line += '\n';
  writer_ << line;
}

std::string PrintableTable::CellValue(size_t col, const std::string& value) const {
  std::string cell = value;
  // The last column, and any cell beyond it, is not aligned.
  if (col + 1 < headers_.size()) {
    size_t width = Width(value);
    // With a column maximum of 8, "web" gets five spaces and then the three-space gap.
    if (max_sizes_[col] > width) cell.append(max_sizes_[col] - width, ' ');
  }
  cell += "   ";
  return cell;
}

}  // namespace hostkit
