// Test helpers that change process-wide settings for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "common/test_support.h"
#include "terminal/color.h"

namespace terminal_test {

using test_support::ScopedEnv;

// Turns colour output on or off for one scope, then chooses afresh. The
// conventions for plain text are cleared, whatever the caller's shell has.
class ScopedColor {
 public:
  explicit ScopedColor(bool on)
      : no_color_(std::in_place, "NO_COLOR", nullptr),
        term_(std::in_place, "TERM", nullptr),
        env_(std::in_place, "ZELCORA_COLOR", on ? "true" : "false") {
    terminal::InitColorSupport();
  }
  ~ScopedColor() {
    env_.reset();
    term_.reset();
    no_color_.reset();
    terminal::InitColorSupport();
  }

 private:
  std::optional<ScopedEnv> no_color_;
  std::optional<ScopedEnv> term_;
  std::optional<ScopedEnv> env_;
};

}  // namespace terminal_test
