#include "base/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace base {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Below this the buffer holds too few whole huge pages to matter.
constexpr size_t kHugeFrom = size_t{4} << 20;

}  // namespace

void ReserveLarge(std::string& text, size_t capacity) {
  if (capacity <= text.capacity()) return;
  text.reserve(capacity);
  if (capacity < kHugeFrom) return;
  // Only the whole huge pages inside the buffer: the bytes around it belong to the allocator.
  char* data = text.data();
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + capacity) & ~(kHugePage - 1);
  // A hint: without it (or without huge pages) the buffer works the same, only slower to fill.
  if (end > begin) ::madvise(data + (begin - start), end - begin, MADV_HUGEPAGE);
}

}  // namespace base
