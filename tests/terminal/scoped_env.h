// Test helpers that change process-wide settings for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "common/test_support.h"
#include "terminal/color.h"

namespace terminal_test {

using test_support::ScopedEnv;

// Chooses colour with the colour variables `variables` ("" for each unset).
inline void ChooseColors(const terminal::ColorVariables& variables) {
  terminal::SetColorVariables(variables);
  terminal::InitColorSupport();
}

// Turns colour output on or off for one scope, then chooses afresh with no
// colour variable set. The conventions for plain text are not asked for.
class ScopedColor {
 public:
  explicit ScopedColor(bool on) { ChooseColors({.zelcora_color = on ? "true" : "false"}); }
  ~ScopedColor() { ChooseColors({}); }
  ScopedColor(const ScopedColor&) = delete;
  ScopedColor& operator=(const ScopedColor&) = delete;
};

}  // namespace terminal_test
