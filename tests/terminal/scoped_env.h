// Test helpers that change process-wide settings for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "common/test_support.h"
#include "terminal/color.h"

namespace terminal_test {

using test_support::ScopedEnv;

// Turns colour output on or off for one scope, then chooses afresh.
class ScopedColor {
 public:
  explicit ScopedColor(bool on) : env_(std::in_place, "ZELCORA_COLOR", on ? "true" : "false") {
    terminal::InitColorSupport();
  }
  ~ScopedColor() {
    env_.reset();
    terminal::InitColorSupport();
  }

 private:
  std::optional<ScopedEnv> env_;
};

}  // namespace terminal_test
