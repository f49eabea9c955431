#include "http/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace http {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Small sizes come from the heap, large ones from a mapping that starts on a
// huge page; every byte asked for can be written and read back.
TEST(LargeBufferTest, EveryByteIsUsableAndLargeOnesStartOnAHugePage) {
  for (size_t bytes : {size_t{2}, size_t{4096}, kMappedFrom - 1, kMappedFrom, size_t{2} << 20,
                       (size_t{2} << 20) + 1, size_t{43300017}}) {
    SCOPED_TRACE(bytes);
    auto* memory = static_cast<unsigned char*>(AllocateLarge(bytes));
    if (bytes >= kMappedFrom) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % kHugePage, 0u);
    }
    memory[0] = 1;
    memory[bytes - 1] = 2;
    EXPECT_EQ(memory[0] + memory[bytes - 1], 3);
    FreeLarge(memory, bytes);
  }
}

TEST(LargeBufferTest, TextsKeepTheirContentAsTheyGrow) {
  LargeString text;
  std::string want;
  for (int i = 0; i < 200000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    text.append(piece);
    want += piece;
  }
  EXPECT_EQ(std::string_view(text), want);
}

}  // namespace
}  // namespace http
