/*
 * Stores rows of slot positions compactly in append-only byte pieces and reads them back by row
 * number. Add writes a bitmask of the filled slots followed by four bytes per filled slot, opens a
 * new piece when the current one cannot hold a full row, and records a mark every kRowsPerMark
 * rows. Read continues from the cursor when it already stands at the wanted row; otherwise it
 * jumps to the nearest earlier mark and skips forward. Both Read and Skip advance the cursor
 * through Past.
 */
#include "vpn/kept_rows.h"

#include <bit>
#include <cstring>

namespace vpn {

// The mask rounds up to whole bytes, and the largest row has every slot filled: 10 slots give 2
// mask bytes and 2 + 40 = 42 at most.
KeptRows::KeptRows(size_t slots)
    : slots_(slots), mask_bytes_((slots + 7) / 8), most_row_bytes_(mask_bytes_ + 4 * slots) {}

void KeptRows::Add(std::span<const size_t> slots) {
  // A new piece opens whenever the room left is under a full row, so no row is ever split. Each
  // piece is at least one full row long.
  if (pieces_.empty() || pieces_.back().size() - used_.back() < most_row_bytes_) {
    pieces_.emplace_back().resize(std::max(pieces_.empty() ? kFirstBytes : kPieceBytes, most_row_bytes_));
    used_.push_back(0);
  }
  // The mark is taken before writing, so it holds the first byte of rows 0, 256, 512 and so on.
  if (rows_ % kRowsPerMark == 0) marks_.push_back({pieces_.size() - 1, used_.back()});
  uint8_t* const start = pieces_.back().data() + used_.back();
  uint8_t* const mask = start;
  std::memset(mask, 0, mask_bytes_);
  uint8_t* out = start + mask_bytes_;
  for (size_t i = 0; i < slots_; ++i) {
    if (slots[i] == kNone) continue;
    mask[i / 8] = static_cast<uint8_t>(mask[i / 8] | (1u << (i % 8)));
    const auto at = static_cast<uint32_t>(slots[i]);
    // memcpy is used because the mask's odd size leaves `out` unaligned.
    std::memcpy(out, &at, sizeof at);
    out += sizeof at;
  }
  // Only the real row size is used: 10 slots with 3 filled take 2 + 12 = 14 bytes.
  used_.back() += static_cast<size_t>(out - start);
  ++rows_;
}

// Reaching a piece's used end moves the cursor to the next piece's start. On the last piece it
// stays at the end, where the next Add will write.
void KeptRows::Past(Cursor& cursor, size_t bytes) const {
  cursor.offset += bytes;
  ++cursor.row;
  // A row never straddles two pieces: the next starts the next piece.
  if (cursor.offset == used_[cursor.piece] && cursor.piece + 1 < pieces_.size()) {
    ++cursor.piece;
    cursor.offset = 0;
  }
}

void KeptRows::Skip(Cursor& cursor) const {
  const uint8_t* mask = pieces_[cursor.piece].data() + cursor.offset;
  size_t values = 0;
  // The row's length follows from the mask's set bits: 3 bits mean mask_bytes_ + 12.
  for (size_t i = 0; i < mask_bytes_; ++i) values += static_cast<size_t>(std::popcount(mask[i]));
  Past(cursor, mask_bytes_ + 4 * values);
}

void KeptRows::Read(size_t row, Cursor& cursor, std::span<size_t> slots) const {
  // A fresh cursor's row is kNone, so its first Read always seeks. Reading row 300 starts at mark
  // 1 (row 256) and skips 44 rows; a row behind the cursor also restarts from its mark.
  if (cursor.row != row) {
    const Mark& mark = marks_[row / kRowsPerMark];
    cursor = {row - row % kRowsPerMark, mark.piece, mark.offset};
    while (cursor.row < row) Skip(cursor);
  }
  const uint8_t* const start = pieces_[cursor.piece].data() + cursor.offset;
  const uint8_t* in = start + mask_bytes_;
  for (size_t i = 0; i < slots_; ++i) {
    // A clear bit means the slot holds no value and consumes no bytes.
    if (((start[i / 8] >> (i % 8)) & 1) == 0) {
      slots[i] = kNone;
      continue;
    }
    uint32_t at = 0;
    std::memcpy(&at, in, sizeof at);
    in += sizeof at;
    slots[i] = at;
  }
  // The cursor is left at row + 1, so rows read in order never seek.
  Past(cursor, static_cast<size_t>(in - start));
}

}  // namespace vpn
