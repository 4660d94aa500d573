// The structural index of a JSON text: the places the fast reader has to look at, found
// 64 bytes at a time with vector instructions (SSE2 on every x86-64, AVX2 or AVX-512 where
// the processor has it, chosen at run time), so that the reader never steps through white
// space or through the inside of a string. The same pass marks the bytes no valid text
// holds inside a string, for the reader to stop at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The index is built for x86-64 with GCC or Clang; elsewhere the JSON check reads every
// text byte by byte.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define VANTREL_JSON_INDEX 1
#endif

namespace vantrel::json_detail {

// In order: a level runs where any level above it does.
enum class SimdLevel : std::uint8_t { kNone, kSse2, kAvx2, kAvx512 };

// The best this machine runs: AVX-512 (with VBMI2) or AVX2 where the processor has it,
// SSE2 on every other x86-64, none where the index is not built.
SimdLevel BestSimdLevel();

#if defined(VANTREL_JSON_INDEX)

// Every level this machine runs, the best last; for the tests, which compare them.
std::vector<SimdLevel> RunnableSimdLevels();

// The bit masks of one block of 64 bytes, the first byte in the lowest bit.
struct BlockClasses {
  std::uint64_t quote;      // "
  std::uint64_t backslash;  // '\\'
  std::uint64_t op;         // { } [ ] : ,
  std::uint64_t ends_run;   // op, or blank, tab, line feed, carriage return
  std::uint64_t odd;        // below 0x20 or above 0x7E: inside a string only 0x7F is valid
};

// The classes of the 64 bytes at `block` by the instructions of `level` (not kNone).
BlockClasses ClassifyBlock(const char* block, SimdLevel level);

// The places of a text, in order: every { } [ ] : , outside strings; every quote that
// opens or closes a string; the first byte of every other run of bytes outside strings (a
// number, a word, or bytes that are not JSON); and inside strings every backslash that
// begins an escape and every byte below 0x20 or above 0x7E. The text is indexed a part at
// a time, so the places stay few and in the cache however large the text is.
class StructureIndex {
 public:
  // `text` is below 4 GiB; `level` is not kNone. `places` is working memory.
  StructureIndex(std::string_view text, SimdLevel level, std::vector<std::uint32_t>& places);

  // Indexes the next part of the text: its places, possibly none, from `begin` to `end`.
  // False when the whole text is indexed.
  bool Next(const std::uint32_t*& begin, const std::uint32_t*& end);

  // What is carried from one block to the next.
  struct State {
    std::uint64_t escaped_next = 0;  // 1: the next block's first byte is escaped
    std::uint64_t inside = 0;        // all ones: the next block starts inside a string
    std::uint64_t run_next = 0;      // 1: the last byte was part of a run outside strings
  };
  using IndexBlocks = std::uint32_t* (*)(const char* blocks, std::size_t count, const char* last,
                                         std::uint32_t offset, State& state, std::uint32_t* out);

 private:
  std::string_view text_;
  IndexBlocks index_blocks_;
  std::vector<std::uint32_t>& places_;
  std::size_t done_ = 0;  // bytes indexed
  bool finished_ = false;
  State state_;
};

#endif  // VANTREL_JSON_INDEX

}  // namespace vantrel::json_detail
