// A run's time limit as one value: the moment it runs out, made once, and
// the limit the user set, which every message about it names.
#pragma once

#include <chrono>
#include <optional>

namespace base {

struct Deadline {
  using Clock = std::chrono::steady_clock;

  // `limit` from now; 0 for no limit.
  static Deadline After(std::chrono::seconds limit) {
    Deadline deadline{limit, std::nullopt};
    if (limit.count() > 0) deadline.at = Clock::now() + limit;
    return deadline;
  }

  std::chrono::seconds limit{0};          // as set; 0 for none
  std::optional<Clock::time_point> at{};  // none: no limit
};

}  // namespace base
