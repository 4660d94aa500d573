// Tape memory. Small blocks come from malloc, which reuses freed memory. On Linux a block
// of kLargeBlock bytes or more is a mapping of its own with transparent huge pages asked
// for, and grows by mremap, so a growing tape is neither copied nor held twice; other
// systems use realloc for every size.
#include "delivery/tape_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel::json_detail {
namespace {

// realloc that throws, as GrowTape promises.
void* Reallocate(void* block, std::size_t bytes) {
  void* grown = std::realloc(block, bytes);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

#if defined(__linux__)

// Two huge pages: below this, malloc's reuse of freed memory does better.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = 2 * kHugePage;

bool IsLarge(std::size_t bytes) { return bytes >= kLargeBlock; }

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Only advice: where huge pages are off, or none is free, the kernel uses small ones.
void AskForHugePages(void* block, std::size_t bytes) {
  madvise(block, MappedSize(bytes), MADV_HUGEPAGE);
}

void* Map(std::size_t bytes) {
  void* block =
      mmap(nullptr, MappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  AskForHugePages(block, bytes);
  return block;
}
#endif

}  // namespace

#if defined(__linux__)

void* GrowTape(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  if (!IsLarge(new_bytes)) return Reallocate(block, new_bytes);
  if (!IsLarge(old_bytes)) {
    void* grown = Map(new_bytes);
    if (block != nullptr) {
      std::memcpy(grown, block, old_bytes);
      std::free(block);
    }
    return grown;
  }
  void* grown = mremap(block, MappedSize(old_bytes), MappedSize(new_bytes), MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  AskForHugePages(grown, new_bytes);
  return grown;
}

void FreeTape(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (IsLarge(bytes)) {
    munmap(block, MappedSize(bytes));
  } else {
    std::free(block);
  }
}

#else

void* GrowTape(void* block, std::size_t /*old_bytes*/, std::size_t new_bytes) {
  return Reallocate(block, new_bytes);
}

void FreeTape(void* block, std::size_t /*bytes*/) { std::free(block); }

#endif

}  // namespace vantrel::json_detail
