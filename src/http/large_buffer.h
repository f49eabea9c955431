// Room for a large text or array, on huge pages where the kernel gives
// them: a 40 MB answer written page by page into fresh memory costs ten
// thousand page faults, which take longer than receiving it (on a virtual
// machine that keeps its own page tables, each costs microseconds).
#pragma once

#include <cstddef>
#include <string>

namespace http {

// From this size on an allocation is a mapping of its own, in huge pages:
// below it, one costs more than the page faults it saves.
inline constexpr size_t kMappedFrom = size_t{256} << 10;

// Memory for `bytes`: from operator new below kMappedFrom, else a mapping
// of its own that starts on a huge page and asks for huge pages throughout.
// Throws std::bad_alloc when there is none.
void* AllocateLarge(size_t bytes);
// Gives back what AllocateLarge gave for the same `bytes`.
void FreeLarge(void* memory, size_t bytes) noexcept;

// The standard allocator interface over AllocateLarge.
template <typename T>
struct LargeAllocator {
  using value_type = T;  // NOLINT(readability-identifier-naming)
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>& /*other*/) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t count) {                                     // NOLINT(readability-identifier-naming)
    return static_cast<T*>(AllocateLarge(count * sizeof(T)));
  }
  void deallocate(T* memory, size_t count) noexcept {  // NOLINT(readability-identifier-naming)
    FreeLarge(memory, count * sizeof(T));
  }
  friend bool operator==(const LargeAllocator& /*a*/, const LargeAllocator& /*b*/) { return true; }
};

// A text that may grow to megabytes: the body of an answer.
using LargeString = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

}  // namespace http
