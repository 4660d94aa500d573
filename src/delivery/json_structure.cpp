// The structural index. Each block of 64 bytes becomes five bit masks; then arithmetic on
// 64-bit words, the same for every instruction set, finds which quotes are escaped (runs
// of backslashes, by adding each run's first bit to the run), which bytes lie inside
// strings (a running exclusive or of the real quotes), where runs of other bytes begin,
// and the places, written out eight at a time without a branch per place (AVX-512 packs
// them in one instruction). The instruction sets differ only in a policy (Sse2, Avx2,
// Avx512) of three small functions and AVX-512's writing of the places. The AVX2 and
// AVX-512 entries carry their own targets and inline everything they call (flatten), so
// the rest of the program is built for plain x86-64 and runs on any of them.
#include "delivery/json_structure.h"

#include <algorithm>
#include <cstring>

#if defined(VANTREL_JSON_INDEX)
#include <immintrin.h>
#endif

namespace vantrel::json_detail {

#if defined(VANTREL_JSON_INDEX)
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kPartBlocks = 256;  // 16 KiB of text a part
constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;

inline std::uint64_t Mask16(__m128i bytes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes));
}

struct Sse2 {
  static BlockClasses Classify(const char* block) {
    BlockClasses c{};
    for (int i = 0; i < 4; ++i) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + std::ptrdiff_t{16} * i));
      const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));  // [ to {, ] to }
      const __m128i op = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                   _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
      const __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
      const int at = 16 * i;
      c.quote |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))) << at;
      c.backslash |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))) << at;
      c.op |= Mask16(op) << at;
      c.ends_run |= Mask16(_mm_or_si128(op, space)) << at;
      // One more, as signed bytes: 0x7F and above wrap to the negative, so below 0x21
      // are the bytes below 0x20 and above 0x7E.
      c.odd |= Mask16(_mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x21))) << at;
    }
    return c;
  }
  static std::uint64_t PrefixXor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
  }
  // The top bit keeps the count defined once the bits are used up.
  static std::uint32_t FirstBit(std::uint64_t x) {
    return static_cast<std::uint32_t>(__builtin_ctzll(x | (1ULL << 63)));
  }
};

#define VANTREL_AVX2 __attribute__((target("avx2,bmi,pclmul,popcnt")))

// One byte's classes, as bits: the table of its high half and the table of its low half
// each name the classes the byte may be in, and the byte is in those both name. Bytes
// above 0x7F find no class (the high-half entries 8 to 15 are empty).
constexpr std::uint8_t kBrace = 1, kColon = 2, kComma = 4, kBlank = 8, kControlSpace = 16,
                       kQuote = 64, kBackslash = 128;
constexpr std::uint8_t kByHigh[16] = {kControlSpace,
                                      0,
                                      kComma | kBlank | kQuote,
                                      kColon,
                                      0,
                                      kBrace | kBackslash,
                                      0,
                                      kBrace,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
constexpr std::uint8_t kByLow[16] = {kBlank,
                                     0,
                                     kQuote,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     kControlSpace,
                                     kColon | kControlSpace,
                                     kBrace,
                                     kComma | kBackslash,
                                     kBrace | kControlSpace,
                                     0,
                                     0};

struct Avx2 {
  VANTREL_AVX2 static std::uint64_t Mask32(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }
  static __m128i Table128(const std::uint8_t (&table)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  }
  VANTREL_AVX2 static __m256i Table(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(Table128(table));
  }
  VANTREL_AVX2 static BlockClasses Classify(const char* block) {
    BlockClasses c{};
    const __m256i by_high = Table(kByHigh);
    const __m256i by_low = Table(kByLow);
    const __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < 2; ++i) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + std::ptrdiff_t{32} * i));
      const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
      // A byte above 0x7F selects 0 from the low table as well.
      const __m256i classes =
          _mm256_and_si256(_mm256_shuffle_epi8(by_high, high), _mm256_shuffle_epi8(by_low, v));
      const int at = 32 * i;
      // A class bit shifted to the top of its byte is what movemask takes.
      c.backslash |= Mask32(classes) << at;
      c.quote |= Mask32(_mm256_slli_epi16(classes, 1)) << at;
      c.op |= (~Mask32(_mm256_cmpeq_epi8(
                   _mm256_and_si256(classes, _mm256_set1_epi8(kBrace | kColon | kComma)), zero)) &
               0xFFFFFFFF)
              << at;
      c.ends_run |= (~Mask32(_mm256_cmpeq_epi8(
                         _mm256_and_si256(classes, _mm256_set1_epi8(kBrace | kColon | kComma |
                                                                    kBlank | kControlSpace)),
                         zero)) &
                     0xFFFFFFFF)
                    << at;
      c.odd |=
          Mask32(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), _mm256_add_epi8(v, _mm256_set1_epi8(1))))
          << at;
    }
    return c;
  }
  // Carry-less multiplication by all ones is the running exclusive or.
  VANTREL_AVX2 static std::uint64_t PrefixXor(std::uint64_t x) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
  }
  VANTREL_AVX2 static std::uint32_t FirstBit(std::uint64_t x) {
    return static_cast<std::uint32_t>(_tzcnt_u64(x));  // 64 for no bit: defined
  }
};

#define VANTREL_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,pclmul,popcnt")))

// Masks of every lane, for the zero-masked forms of the broadcast, the extract and the
// widening: GCC 12's plain forms start from an undefined register it warns about.
constexpr __mmask16 kAll16 = 0xFFFF;
constexpr __mmask8 kAll8 = 0xFF;

// A block is one register, whose classes come as masks straight from the tests; the rest
// is AVX2's.
struct Avx512 : Avx2 {
  // The bytes in any of the classes `bits`.
  VANTREL_AVX512 static std::uint64_t With(__m512i classes, std::uint8_t bits) {
    return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bits)));
  }
  VANTREL_AVX512 static BlockClasses Classify(const char* block) {
    const __m512i v = _mm512_loadu_si512(block);
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
    const __m512i classes = _mm512_and_si512(
        _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(kAll16, Table128(kByHigh)), high),
        _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(kAll16, Table128(kByLow)), v));
    BlockClasses c{};
    c.backslash = With(classes, kBackslash);
    c.quote = With(classes, kQuote);
    c.op = With(classes, kBrace | kColon | kComma);
    c.ends_run = With(classes, kBrace | kColon | kComma | kBlank | kControlSpace);
    c.odd = _mm512_cmplt_epi8_mask(_mm512_add_epi8(v, _mm512_set1_epi8(1)), _mm512_set1_epi8(0x21));
    return c;
  }
};

// The places of one block, and the state carried to the next.
template <typename Isa>
std::uint64_t BlockPlaces(const BlockClasses& c, StructureIndex::State& state) {
  // A backslash escaped by the previous block's last one begins nothing.
  const std::uint64_t backslash = c.backslash & ~state.escaped_next;
  // In a run of backslashes from place s, the bytes at s+1, s+3, ... are escaped, the
  // byte after the run included when the run is odd. Adding the run's first bit to the
  // run clears exactly that run, which tells the runs that start at even places.
  const std::uint64_t starts = backslash & ~(backslash << 1);
  const std::uint64_t even_runs = backslash & ~(backslash + (starts & kEvenBits));
  const std::uint64_t odd_runs = backslash & ~even_runs;
  const std::uint64_t escaped =
      ((even_runs << 1) & ~kEvenBits) | ((odd_runs << 1) & kEvenBits) | state.escaped_next;
  const std::uint64_t escapes = backslash & ~escaped;
  state.escaped_next = escapes >> 63;

  const std::uint64_t quotes = c.quote & ~escaped;
  const std::uint64_t inside = Isa::PrefixXor(quotes) ^ state.inside;  // opening quotes in
  state.inside = static_cast<std::uint64_t>(static_cast<std::int64_t>(inside) >> 63);
  const std::uint64_t content = inside & ~quotes;

  const std::uint64_t outside = ~(inside | quotes);
  const std::uint64_t run = outside & ~c.ends_run;
  const std::uint64_t run_starts = run & ~((run << 1) | state.run_next);
  state.run_next = run >> 63;
  return (c.op & outside) | quotes | run_starts | ((escapes | c.odd) & content);
}

// Writes `offset` plus the places of the next eight set bits of `places`, clearing them;
// entries past the last bit are written too and left for the caller to overwrite.
template <typename Isa>
void WriteEight(std::uint64_t& places, std::uint32_t offset, std::uint32_t* at) {
  for (int i = 0; i < 8; ++i) {
    at[i] = offset + Isa::FirstBit(places);
    places &= places - 1;
  }
}

// Writes `offset` plus the place of each set bit of `places`, in order, eight at a time
// without a branch per place (most blocks have at most sixteen places); up to eight
// entries past the last are written and left for the next block.
template <typename Isa>
std::uint32_t* WritePlaces(std::uint64_t places, std::uint32_t offset, std::uint32_t* out) {
  const int count = __builtin_popcountll(places);
  WriteEight<Isa>(places, offset, out);
  if (count > 8) {
    WriteEight<Isa>(places, offset, out + 8);
    for (std::uint32_t* at = out + 16; places != 0; at += 8) WriteEight<Isa>(places, offset, at);
  }
  return out + count;
}

// Writes `base` plus each of the sixteen packed places of quarter `i` at its entry.
template <int i>
VANTREL_AVX512 void StoreSixteen(__m512i packed, __m512i base, std::uint32_t* out) {
  _mm512_storeu_si512(
      out + std::ptrdiff_t{16} * i,
      _mm512_add_epi32(base, _mm512_maskz_cvtepu8_epi32(
                                 kAll16, _mm512_maskz_extracti32x4_epi32(kAll8, packed, i))));
}

// AVX-512 packs the places of a block by one compress of the bytes' numbers 0 to 63.
// The first 32 entries are written whatever the count: a branch on a count that comes
// at the end of the block's chain would often be mispredicted, and few blocks have more.
template <>
VANTREL_AVX512 std::uint32_t* WritePlaces<Avx512>(std::uint64_t places, std::uint32_t offset,
                                                  std::uint32_t* out) {
  alignas(64) static constexpr std::uint8_t kNumbers[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const int count = __builtin_popcountll(places);
  const __m512i packed = _mm512_maskz_compress_epi8(places, _mm512_load_si512(kNumbers));
  const __m512i base = _mm512_set1_epi32(static_cast<int>(offset));
  StoreSixteen<0>(packed, base, out);
  StoreSixteen<1>(packed, base, out);
  if (count > 32) {
    StoreSixteen<2>(packed, base, out);
    StoreSixteen<3>(packed, base, out);
  }
  return out + count;
}

// The places of `count` blocks from `blocks`, then of the block at `last` unless it is
// null; the state stays in registers meanwhile. A block's places are written while the
// next block is classified: the writing waits on the whole chain of the block's
// arithmetic, and the next block's classification, which waits on nothing, fills that time.
template <typename Isa>
std::uint32_t* IndexBlocks(const char* blocks, std::size_t count, const char* last,
                           std::uint32_t offset, StructureIndex::State& state, std::uint32_t* out) {
  StructureIndex::State s = state;
  std::uint64_t places = 0;
  std::uint32_t places_offset = offset;
  auto index = [&](const char* block) __attribute__((always_inline)) {
    BlockClasses c = Isa::Classify(block);
    // The classes go to general registers as they are: left to itself, the compiler
    // folds the first steps of the arithmetic into masked vector tests, which puts the
    // slower mask moves on the chain that runs from block to block.
    asm("" : "+r"(c.quote), "+r"(c.backslash), "+r"(c.op), "+r"(c.ends_run), "+r"(c.odd));
    const std::uint64_t next = BlockPlaces<Isa>(c, s);
    out = WritePlaces<Isa>(places, places_offset, out);
    places = next;
    places_offset = offset;
    offset += kBlock;
  };
  for (const char* const end = blocks + count * kBlock; blocks != end; blocks += kBlock) {
    index(blocks);
  }
  if (last != nullptr) index(last);
  state = s;
  return WritePlaces<Isa>(places, places_offset, out);
}

__attribute__((flatten)) std::uint32_t* IndexBlocksSse2(const char* blocks, std::size_t count,
                                                        const char* last, std::uint32_t offset,
                                                        StructureIndex::State& state,
                                                        std::uint32_t* out) {
  return IndexBlocks<Sse2>(blocks, count, last, offset, state, out);
}

VANTREL_AVX2 __attribute__((flatten)) std::uint32_t* IndexBlocksAvx2(
    const char* blocks, std::size_t count, const char* last, std::uint32_t offset,
    StructureIndex::State& state, std::uint32_t* out) {
  return IndexBlocks<Avx2>(blocks, count, last, offset, state, out);
}

VANTREL_AVX512 __attribute__((flatten)) std::uint32_t* IndexBlocksAvx512(
    const char* blocks, std::size_t count, const char* last, std::uint32_t offset,
    StructureIndex::State& state, std::uint32_t* out) {
  return IndexBlocks<Avx512>(blocks, count, last, offset, state, out);
}

VANTREL_AVX2 __attribute__((flatten)) BlockClasses ClassifyAvx2(const char* block) {
  return Avx2::Classify(block);
}

VANTREL_AVX512 __attribute__((flatten)) BlockClasses ClassifyAvx512(const char* block) {
  return Avx512::Classify(block);
}

}  // namespace

SimdLevel BestSimdLevel() {
  static const SimdLevel level = [] {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    return avx512 ? SimdLevel::kAvx512 : avx2 ? SimdLevel::kAvx2 : SimdLevel::kSse2;
  }();
  return level;
}

std::vector<SimdLevel> RunnableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (const SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (level <= BestSimdLevel()) levels.push_back(level);
  }
  return levels;
}

BlockClasses ClassifyBlock(const char* block, SimdLevel level) {
  switch (level) {
    case SimdLevel::kAvx512:
      return ClassifyAvx512(block);
    case SimdLevel::kAvx2:
      return ClassifyAvx2(block);
    default:
      return Sse2::Classify(block);
  }
}

StructureIndex::StructureIndex(std::string_view text, SimdLevel level,
                               std::vector<std::uint32_t>& places)
    : text_(text),
      index_blocks_(level == SimdLevel::kAvx512 ? IndexBlocksAvx512
                    : level == SimdLevel::kAvx2 ? IndexBlocksAvx2
                                                : IndexBlocksSse2),
      places_(places) {
  // A part's places, at most one a byte, and the entries written past the last (up to 32
  // by AVX-512's places of a block).
  places_.resize(kPartBlocks * kBlock + 32);
}

bool StructureIndex::Next(const std::uint32_t*& begin, const std::uint32_t*& end) {
  if (finished_) return false;
  const std::size_t size = text_.size();
  const std::size_t blocks = std::min((size - done_) / kBlock, kPartBlocks);
  // The last bytes, fewer than a block, go in the same run, padded with blanks, which
  // add no place.
  char last[kBlock];
  const char* padded = nullptr;
  const std::size_t indexed = done_ + blocks * kBlock;
  if (blocks < kPartBlocks) {
    if (indexed < size) {
      std::memset(last, ' ', sizeof last);
      std::memcpy(last, text_.data() + indexed, size - indexed);
      padded = last;
    }
    finished_ = true;
  }
  end = index_blocks_(text_.data() + done_, blocks, padded, static_cast<std::uint32_t>(done_),
                      state_, places_.data());
  begin = places_.data();
  done_ = finished_ ? size : indexed;
  return true;
}

#else

SimdLevel BestSimdLevel() { return SimdLevel::kNone; }

#endif

}  // namespace vantrel::json_detail
