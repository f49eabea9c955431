#include "http/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace http {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kMappedFrom) return ::operator new(bytes);
  const size_t size = MappedSize(bytes);
  if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
  // One huge page more than needed, so that a huge page boundary falls in it.
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  const uintptr_t past = reinterpret_cast<uintptr_t>(start) % kHugePage;
  const size_t lead = past == 0 ? 0 : kHugePage - past;
  char* const begin = start + lead;
  if (lead > 0) ::munmap(start, lead);
  if (const size_t spare = kHugePage - lead; spare > 0) ::munmap(begin + size, spare);
  // A hint: without huge pages the memory works the same, only slower to fill.
  ::madvise(begin, size, MADV_HUGEPAGE);
  return begin;
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if (bytes < kMappedFrom) {
    ::operator delete(memory);
    return;
  }
  ::munmap(memory, MappedSize(bytes));
}

}  // namespace http
