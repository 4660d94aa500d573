// Word-at-a-time scans for the JSON reader and writer: eight bytes of text are tested at
// once for the bytes a scan must stop at, and the first such byte is found without
// stepping through the others. The tests are exact for bytes below 0x80, which is all the
// JSON check lets through, and the first flagged byte is always a true match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantrel::json_detail {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The eight bytes at `p` with the first in the lowest bits, whatever the machine's order.
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The high bit of each byte of `word` that is below `n` (n at most 0x80). A borrow can
// flag a byte after a true match, never before one.
inline std::uint64_t BytesBelow(std::uint64_t word, unsigned n) {
  return (word - kEachByte * n) & ~word & kHighBits;
}

// The high bit of each byte of `word` that is `c`, under the same rule.
inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
  return BytesBelow(word ^ (kEachByte * c), 1);
}

// The place of the first flagged byte of a non-zero mask of high bits.
inline std::size_t FirstFlagged(std::uint64_t mask) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<std::size_t>(__builtin_ctzll(mask)) / 8;
#else
  std::size_t i = 0;
  while ((mask & (std::uint64_t{0x80} << (8 * i))) == 0) ++i;
  return i;
#endif
}

}  // namespace vantrel::json_detail
