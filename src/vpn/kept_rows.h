// Where the values of a table's rows stand in the answer, kept by the
// measuring reading so that the printing one reads no key again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/large_buffer.h"

namespace vpn {

// Rows of positions, a slot each (npos for none), kept a row after the
// other in pieces that never move (a growing array would hold its old and
// new copy at once): a small one for the usual short list, then a huge page
// each. A row is a mask of the slots that hold a value, then four bytes for
// each value, so that rows of few values, or none, take less than their
// text.
class alignas(64) KeptRows {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  explicit KeptRows(size_t slots);

  // Keeps the next row; positions fit 32 bits in a checked text.
  void Add(std::span<const size_t> slots);
  size_t Rows() const { return rows_; }

  // Where a reader stands; rows read in order go on from it.
  struct Cursor {
    size_t row = kNone;  // the row it stands at
    size_t piece = 0;
    size_t offset = 0;
  };
  // Row `row` into `slots`.
  void Read(size_t row, Cursor& cursor, std::span<size_t> slots) const;

 private:
  static constexpr size_t kFirstBytes = size_t{4} << 10;
  static constexpr size_t kPieceBytes = size_t{2} << 20;
  // A row to start from for every this many.
  static constexpr size_t kRowsPerMark = 256;

  // Moves `cursor` past its row.
  void Skip(Cursor& cursor) const;
  void Past(Cursor& cursor, size_t bytes) const;

  size_t slots_;
  size_t mask_bytes_;
  size_t most_row_bytes_;
  size_t rows_ = 0;
  std::vector<base::LargeVector<uint8_t>> pieces_;
  std::vector<size_t> used_;  // per piece
  struct Mark {
    size_t piece;
    size_t offset;
  };
  std::vector<Mark> marks_;  // of rows 0, kRowsPerMark, 2 * kRowsPerMark...
};

}  // namespace vpn
