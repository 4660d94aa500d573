// Tape memory. Small blocks come from malloc, and the last one freed is kept (one per
// thread) for the next small tape. On Linux a block of kLargeBlock bytes or more is a
// mapping of its own with transparent huge pages asked for, and grows by mremap, so a
// growing tape is neither copied nor held twice; other systems use realloc for every
// size. The last large mapping freed is kept (one per thread) for the next large tape:
// messages come one after another, and a tape whose pages are already there costs no
// page faults and no zeroing by the kernel.
#include "delivery/tape_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel::json_detail {
namespace {

// The last small block freed, and its size: a message's tape is freed before the next
// message's is made, which then takes it instead of asking malloc.
struct SmallSpare {
  void* block = nullptr;
  std::size_t bytes = 0;
  SmallSpare() = default;
  SmallSpare(const SmallSpare&) = delete;
  SmallSpare& operator=(const SmallSpare&) = delete;
  ~SmallSpare() { std::free(block); }
};
thread_local SmallSpare small_spare;

// realloc that throws, as GrowTape promises; a first block may be the spare.
void* Reallocate(void* block, std::size_t bytes) {
  if (block == nullptr && small_spare.block != nullptr && small_spare.bytes >= bytes) {
    block = small_spare.block;
    small_spare.block = nullptr;
    return block;
  }
  void* grown = std::realloc(block, bytes);
  if (grown == nullptr) throw std::bad_alloc();
  return grown;
}

// Keeps `block` of `bytes` as the spare, freeing the one before.
void FreeSmall(void* block, std::size_t bytes) {
  std::free(small_spare.block);
  small_spare.block = block;
  small_spare.bytes = bytes;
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

// The last large block freed, and the size of its mapping.
struct Spare {
  void* block = nullptr;
  std::size_t mapped = 0;
  Spare() = default;
  Spare(const Spare&) = delete;
  Spare& operator=(const Spare&) = delete;
  ~Spare() { Drop(); }
  void Drop() {
    if (block != nullptr) munmap(block, mapped);
    block = nullptr;
  }
};
thread_local Spare spare;

void* Map(std::size_t bytes) {
  const std::size_t mapped = MappedSize(bytes);
  if (spare.block != nullptr && spare.mapped >= mapped) {
    // Its size becomes exactly the one asked for, so that it is freed like any other.
    void* block = spare.block;
    if (spare.mapped > mapped) munmap(static_cast<char*>(block) + mapped, spare.mapped - mapped);
    spare.block = nullptr;
    return block;
  }
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
    spare.Drop();
    spare.block = block;
    spare.mapped = MappedSize(bytes);
  } else {
    FreeSmall(block, bytes);
  }
}

#else

void* GrowTape(void* block, std::size_t /*old_bytes*/, std::size_t new_bytes) {
  return Reallocate(block, new_bytes);
}

void FreeTape(void* block, std::size_t bytes) {
  if (block != nullptr) FreeSmall(block, bytes);
}

#endif

}  // namespace vantrel::json_detail
