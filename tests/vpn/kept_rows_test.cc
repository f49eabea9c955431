#include "vpn/kept_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vpn {
namespace {

// Rows read back in order, at random and by two readers at once are the
// rows kept, across the pieces they were kept in.
TEST(KeptRowsTest, RowsReadBackAsKept) {
  struct Case {
    size_t slots;
    size_t rows;
  };
  for (const Case& c : {Case{1, 10}, Case{9, 300}, Case{9, 130000}, Case{17, 70000}}) {
    SCOPED_TRACE(std::to_string(c.slots) + " slots, " + std::to_string(c.rows) + " rows");
    std::mt19937 random(static_cast<unsigned>(c.slots * c.rows));
    std::vector<std::vector<size_t>> rows(c.rows, std::vector<size_t>(c.slots));
    KeptRows kept(c.slots);
    for (auto& row : rows) {
      // Empty rows, full rows and rows between, positions up to 32 bits.
      const unsigned shape = random() % 4;
      for (size_t& slot : row) {
        slot = shape == 0 || (shape == 2 && random() % 2) ? KeptRows::kNone : random();
      }
      kept.Add(row);
    }
    ASSERT_EQ(kept.Rows(), c.rows);
    std::vector<size_t> got(c.slots);
    KeptRows::Cursor in_order;
    for (size_t r = 0; r < c.rows; ++r) {
      kept.Read(r, in_order, got);
      ASSERT_EQ(got, rows[r]) << "row " << r;
    }
    KeptRows::Cursor first, second;
    for (int i = 0; i < 2000; ++i) {
      const size_t r = random() % c.rows;
      kept.Read(r, i % 3 ? first : second, got);
      ASSERT_EQ(got, rows[r]) << "row " << r;
      if (r + 1 < c.rows) {
        kept.Read(r + 1, i % 3 ? first : second, got);
        ASSERT_EQ(got, rows[r + 1]) << "row " << r + 1;
      }
    }
  }
}

}  // namespace
}  // namespace vpn
