// Errors are values: empty on success, otherwise a finished message for the
// user, optionally wrapping a cause. Fixed errors compare by identity.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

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

// The one abort path of a command run: thrown by Failed (with the quiet
// marker), by configuration error handlers and by print-defaults ("0"), and
// caught at the top of Run, which turns its text into an exit status.
class Abort : public std::runtime_error {
 public:
  explicit Abort(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace base
