#include "base/in_order.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace base {
namespace {

// Every part's text is passed on once, in the order of the parts, whichever
// thread made it.
TEST(InOrderTest, PartsArePassedOnInTheirOrder) {
  for (size_t parts : {0, 1, 2, 3, 64}) {
    std::vector<std::string> emitted;
    std::vector<size_t> threads(parts, 9);
    MakeInOrder(
        parts,
        [&](size_t part, size_t thread, LargeString& out) {
          threads[part] = thread;
          out = "part " + std::to_string(part);
        },
        [&](std::string_view out) { emitted.emplace_back(out); });
    ASSERT_EQ(emitted.size(), parts);
    for (size_t part = 0; part < parts; ++part) {
      EXPECT_EQ(emitted[part], "part " + std::to_string(part));
      EXPECT_LE(threads[part], 1u);
    }
  }
}

// A failure ends the run after the parts before it were passed on; of two,
// the earlier part's is the one thrown.
TEST(InOrderTest, TheFirstFailureInOrderIsThrown) {
  struct Case {
    size_t failing_a;
    size_t failing_b;
    size_t want_emitted;
  };
  for (const Case& c : {Case{3, 99, 3}, Case{4, 99, 4}, Case{4, 5, 4}, Case{5, 4, 4}, Case{0, 1, 0}}) {
    std::vector<std::string> emitted;
    try {
      MakeInOrder(
          10,
          [&](size_t part, size_t /*thread*/, LargeString& out) {
            if (part == c.failing_a || part == c.failing_b) throw std::runtime_error(std::to_string(part));
            out = std::to_string(part);
          },
          [&](std::string_view out) { emitted.emplace_back(out); });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), std::to_string(std::min(c.failing_a, c.failing_b)));
    }
    EXPECT_EQ(emitted.size(), c.want_emitted);
  }
}

TEST(InOrderTest, RunBothRunsBoth) {
  int first = 0;
  int second = 0;
  RunBoth([&] { first = 1; }, [&] { second = 2; });
  EXPECT_EQ(first + second, 3);
}

}  // namespace
}  // namespace base
