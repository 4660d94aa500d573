// Tape memory: a block keeps what it holds through every kind of growth (within malloc,
// from malloc into a mapping of its own, from one mapping into a larger one), also when
// it is a block freed before and taken again, small or large.
#include "delivery/tape_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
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

// A large block freed is taken again, for a smaller large tape too, and then grows and
// frees as any other.
TEST(TapeMemoryTest, ALargeBlockFreedServesTheNext) {
  const std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t first : {40 * kMiB, 9 * kMiB}) {
    SCOPED_TRACE("first block of " + std::to_string(first));
    void* block = GrowTape(nullptr, 0, first);
    FreeTape(block, first);
    for (const std::size_t second : {9 * kMiB, 5 * kMiB, 41 * kMiB}) {
      auto* taken = static_cast<unsigned char*>(GrowTape(nullptr, 0, second));
      for (std::size_t i = 0; i < second; i += 4096) taken[i] = PatternAt(i);
      taken = static_cast<unsigned char*>(GrowTape(taken, second, second + 30 * kMiB));
      std::size_t first_wrong = second;
      for (std::size_t i = 0; i < second; i += 4096) {
        if (taken[i] != PatternAt(i)) {
          first_wrong = i;
          break;
        }
      }
      EXPECT_EQ(first_wrong, second);
      FreeTape(taken, second + 30 * kMiB);
    }
  }
}

// The last small block freed is kept for the next tape that fits in it, even when malloc
// is asked for memory in between; a larger tape gets a block of its own.
TEST(TapeMemoryTest, ASmallBlockFreedServesTheNextThatFits) {
  void* block = GrowTape(nullptr, 0, 4096);
  FreeTape(block, 4096);
  void* other = std::malloc(4096);
  void* larger = GrowTape(nullptr, 0, 8192);
  EXPECT_NE(larger, block);
  auto* taken = static_cast<unsigned char*>(GrowTape(nullptr, 0, 1000));
  EXPECT_EQ(taken, block);
  for (std::size_t i = 0; i < 1000; ++i) taken[i] = PatternAt(i);
  taken = static_cast<unsigned char*>(GrowTape(taken, 1000, 100000));
  std::size_t first_wrong = 1000;
  for (std::size_t i = 0; i < 1000; ++i) {
    if (taken[i] != PatternAt(i)) {
      first_wrong = i;
      break;
    }
  }
  EXPECT_EQ(first_wrong, 1000u);
  FreeTape(taken, 100000);
  FreeTape(larger, 8192);
  std::free(other);
}

}  // namespace
}  // namespace vantrel::json_detail
