// Work cut into parts, made on two threads and passed on in the order of
// the parts: a large answer is written in about half the time, while what
// waits to be passed on stays one part long.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_buffer.h"

namespace base {

// Memory on cache lines of its own, for state that one thread writes while
// another works beside it: two small arrays that shared a line would slow
// both threads down more than the second thread gains.
template <typename T>
struct OwnLinesAllocator {
  // The standard allocator interface names these.
  using value_type = T;  // NOLINT(readability-identifier-naming)
  static constexpr size_t kLine = 64;
  OwnLinesAllocator() = default;
  template <typename U>
  OwnLinesAllocator(const OwnLinesAllocator<U>& /*other*/) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t count) {  // NOLINT(readability-identifier-naming)
    return static_cast<T*>(::operator new (Rounded(count), std::align_val_t{kLine}));
  }
  void deallocate(T* memory, size_t /*count*/) noexcept {  // NOLINT(readability-identifier-naming)
    ::operator delete (memory, std::align_val_t{kLine});
  }
  friend bool operator==(const OwnLinesAllocator& /*a*/, const OwnLinesAllocator& /*b*/) { return true; }

 private:
  static size_t Rounded(size_t count) { return (count * sizeof(T) + kLine - 1) / kLine * kLine; }
};
template <typename T>
using OwnLinesVector = std::vector<T, OwnLinesAllocator<T>>;

// Makes `out` for part `part` on thread `thread` (0, the caller's, or 1).
using MakePart = std::function<void(size_t part, size_t thread, LargeString& out)>;
using EmitPart = std::function<void(std::string_view out)>;

// Calls make for each part below `parts` (the even ones on the calling
// thread, the odd ones on a second thread, which takes no signals) and
// emit with each part's text, in the order of the parts, on the calling
// thread. With one processor, or no second thread to be had, all runs on
// the calling thread. An exception from make or emit ends the run after
// the parts before it were passed on, and is thrown again here.
void MakeInOrder(size_t parts, const MakePart& make, const EmitPart& emit);

// Runs `first` on the calling thread and `second` beside it on a second
// thread, as MakeInOrder runs two parts (or both on the calling thread).
void RunBoth(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace base
