// Test helpers that change process-wide settings for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "terminal/color.h"

namespace terminal_test {

// Sets (or, for nullptr, removes) an environment variable until destroyed.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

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
