// Errors are values: empty on success, otherwise a finished message for the
// user, optionally wrapping a cause. Fixed errors compare by identity.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

class Error {
 public:
  Error() = default;

  static Error New(std::string message);
  // An error shown as its text alone, not under FAILED (a configuration
  // failure, a command line without a command).
  static Error Plain(std::string message);
  // A new error with its own message that keeps `cause` recognisable.
  static Error Wrap(std::string message, const Error& cause);

  explicit operator bool() const { return static_cast<bool>(impl_); }
  // The finished message; empty for no error.
  const std::string& Message() const;
  Error Cause() const;
  bool IsPlain() const { return impl_ && impl_->plain; }
  // True when this error or one of its causes is `target` itself.
  bool Is(const Error& target) const;
  bool operator==(const Error& other) const { return impl_ == other.impl_; }

 private:
  struct Impl {
    std::string message;
    std::shared_ptr<const Impl> cause;
    bool plain = false;
  };
  explicit Error(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace base
