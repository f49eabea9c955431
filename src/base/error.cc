/*
 * Errors are shared, immutable records, so copies of one Error name the same record and compare
 * equal; Wrap links a new record to its cause's record, and Is walks that chain.
 */
#include "base/error.h"

namespace base {

Error Error::New(std::string message) {
  return Error(std::make_shared<const Impl>(Impl{std::move(message), nullptr, false}));
}

Error Error::Plain(std::string message) {
  return Error(std::make_shared<const Impl>(Impl{std::move(message), nullptr, true}));
}

Error Error::Wrap(std::string message, const Error& cause) {
  return Error(std::make_shared<const Impl>(Impl{std::move(message), cause.impl_, false}));
}

const std::string& Error::Message() const {
  static const std::string kEmpty;
  return impl_ ? impl_->message : kEmpty;
}

Error Error::Cause() const { return impl_ ? Error(impl_->cause) : Error(); }

bool Error::Is(const Error& target) const {
  // An empty target matches only an empty error.
  if (!target.impl_) return !impl_;
  for (auto p = impl_; p; p = p->cause) {
    if (p == target.impl_) return true;
  }
  return false;
}

}  // namespace base
