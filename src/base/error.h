// Errors are values: empty on success, otherwise a finished message for the
// user, optionally wrapping a cause. Fixed errors compare by identity.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

class Error {
 public:
  Error() = default;

  static Error New(std::string message);
  // A new error with its own message that keeps `cause` recognisable.
  static Error Wrap(std::string message, const Error& cause);

  explicit operator bool() const { return static_cast<bool>(impl_); }
  // The finished message; empty for no error.
  const std::string& Message() const;
  Error Cause() const;
  // True when this error or one of its causes is `target` itself.
  bool Is(const Error& target) const;
  bool operator==(const Error& other) const { return impl_ == other.impl_; }

 private:
  struct Impl {
    std::string message;
    std::shared_ptr<const Impl> cause;
  };
  explicit Error(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// The text a quiet abort carries; it is never printed.
inline constexpr std::string_view kQuietAbortText = "This shouldn't print anything";

// The one abort path of a command run, caught at the top of Run, which ends
// the process with Status(): a loud abort prints its text first (a
// configuration failure), a quiet one prints nothing more (Failed, which has
// printed already, and print-defaults with status 0).
class Abort : public std::runtime_error {
 public:
  explicit Abort(const std::string& text, int status = 1) : std::runtime_error(text), status_(status) {}
  static Abort Quiet(int status = 1) { return Abort(std::string(kQuietAbortText), status, true); }

  int Status() const { return status_; }
  bool IsQuiet() const { return quiet_; }

 private:
  Abort(const std::string& text, int status, bool quiet)
      : std::runtime_error(text), status_(status), quiet_(quiet) {}
  int status_;
  bool quiet_ = false;
};

}  // namespace base
