// Tape memory: a block keeps what it holds through every kind of growth (within malloc,
// from malloc into a mapping of its own, from one mapping into a larger one).
#include "delivery/tape_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vantrel::json_detail {
namespace {

unsigned char PatternAt(std::size_t i) { return static_cast<unsigned char>((i * 131 + 7) % 251); }

TEST(TapeMemoryTest, GrowthKeepsTheContents) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t sizes[] = {16, 4096, 3 * kMiB, 5 * kMiB, 5 * kMiB + 1, 6 * kMiB, 40 * kMiB};
  unsigned char* block = nullptr;
  std::size_t bytes = 0;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE("grown from " + std::to_string(bytes) + " to " + std::to_string(size));
    block = static_cast<unsigned char*>(GrowTape(block, bytes, size));
    ASSERT_NE(block, nullptr);
    std::size_t first_wrong = bytes;
    for (std::size_t i = 0; i < bytes; ++i) {
      if (block[i] != PatternAt(i)) {
        first_wrong = i;
        break;
      }
    }
    EXPECT_EQ(first_wrong, bytes);
    for (std::size_t i = bytes; i < size; ++i) block[i] = PatternAt(i);
    bytes = size;
  }
  FreeTape(block, bytes);
  FreeTape(nullptr, 0);
}

}  // namespace
}  // namespace vantrel::json_detail
