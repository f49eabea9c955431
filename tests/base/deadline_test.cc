#include "base/deadline.h"

#include <gtest/gtest.h>

#include <chrono>

namespace base {
namespace {

TEST(DeadlineTest, KeepsTheLimitAsSetBesideTheMomentItRunsOut) {
  EXPECT_FALSE(Deadline().at);
  const Deadline none = Deadline::After(std::chrono::seconds(0));
  EXPECT_FALSE(none.at);  // 0 is no limit, not one that has passed
  EXPECT_EQ(none.limit.count(), 0);

  const auto before = Deadline::Clock::now();
  const Deadline three = Deadline::After(std::chrono::seconds(3));
  const auto after = Deadline::Clock::now();
  ASSERT_TRUE(three.at);
  EXPECT_EQ(three.limit.count(), 3);
  EXPECT_GE(*three.at, before + std::chrono::seconds(3));
  EXPECT_LE(*three.at, after + std::chrono::seconds(3));

  // The largest limit a run takes stays in the clock's range.
  const Deadline far = Deadline::After(std::chrono::seconds(1'000'000'000));
  ASSERT_TRUE(far.at);
  EXPECT_GT(*far.at, after);
}

}  // namespace
}  // namespace base
