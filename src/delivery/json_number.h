// JSON numbers: the grammar of a number read in one pass, for both readers; and for a
// number with a fraction or an exponent its decimal value and the double nearest to it
// (ties to even; too large an infinity, too small a zero, each of the number's sign),
// for the writer and for JsonValue::Double. The passes are inline, since numeric data has
// a number every few bytes; digits are tested and converted eight at a time.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "delivery/byte_scan.h"

namespace vantrel::json_detail {

// Where the text stops being a number by the JSON grammar.
enum class NumberFault : std::uint8_t {
  kNone,
  kNoDigit,          // no digit at the start or after the minus sign
  kNoFractionDigit,  // no digit after the decimal point
  kNoExponentDigit,  // no digit in the exponent
};

// A number as read from its first character by the grammar.
struct NumberText {
  const char* end;  // one past its last character; where the digit is missing on a fault
  NumberFault fault;
  bool integer;  // neither a fraction nor an exponent
};

// The decimal value of a number with a fraction or an exponent:
// significand × 10^exponent, unless `many_digits` says the significand did not fit.
struct Decimal {
  bool negative;
  bool many_digits;           // more than 19 significant digits
  std::uint64_t significand;  // the significant digits, without leading zeros
  std::int64_t exponent;
};

// The double of a number's text as a reader found it, or of NaN, Infinity, -Infinity.
double DoubleOfText(std::string_view text);

// NumberValue for the numbers the quick way below does not take.
double NumberValueByPowers(const Decimal& decimal, const char* start, const char* end);

// The double of the decimal read from the number from `start` to `end`.
inline double NumberValue(const Decimal& decimal, const char* start, const char* end) {
#if FLT_EVAL_METHOD == 0
  // Clinger's way: a significand up to 2^53 and a power of ten up to 10^22 are exact
  // doubles, so one multiplication or division rounds to the double nearest the exact
  // value (in the default rounding, which nothing in the program changes).
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!decimal.many_digits && decimal.significand <= (std::uint64_t{1} << 53) &&
      decimal.exponent >= -22 && decimal.exponent <= 22) {
    const double significand = static_cast<double>(decimal.significand);
    const double value = decimal.exponent < 0 ? significand / kPowersOfTen[-decimal.exponent]
                                              : significand * kPowersOfTen[decimal.exponent];
    return decimal.negative ? -value : value;
  }
#endif
  return NumberValueByPowers(decimal, start, end);
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Flags each byte of `word` that is not a digit. A borrow or carry can flag a byte after
// a true non-digit, never before one, so the first flagged byte is always a true one.
inline std::uint64_t NonDigits(std::uint64_t word) {
  return ((word - kEachByte * '0') | (word + kEachByte * 0x46)) & kHighBits;
}

// The value of eight digits, the first in the lowest byte: pairs, then quadruples, then
// the whole, each step multiplying the upper half by its power of ten.
inline std::uint32_t EightDigits(std::uint64_t word) {
  word -= kEachByte * '0';
  word = word * 10 + (word >> 8);
  const std::uint64_t even_pairs = word & 0x000000FF000000FFULL;
  const std::uint64_t odd_pairs = (word >> 16) & 0x000000FF000000FFULL;
  return static_cast<std::uint32_t>(
      (even_pairs * (100 + (1000000ULL << 32)) + odd_pairs * (1 + (10000ULL << 32))) >> 32);
}

inline const char* SkipDigits(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t non_digits = NonDigits(LoadWord(p));
    if (non_digits != 0) return p + FirstFlagged(non_digits);
    p += 8;
  }
  while (p != end && IsDigit(*p)) ++p;
  return p;
}

// `value` followed by the digits from `p` to `end`; wraps when they are too many, which
// the caller notes.
inline std::uint64_t AppendDigits(std::uint64_t value, const char* p, const char* end) {
  for (; end - p >= 8; p += 8) value = value * 100000000 + EightDigits(LoadWord(p));
  for (; p != end; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  return value;
}

// Reads the number at `p` (a '-' or a digit, before `end`) by the grammar.
inline NumberText ReadNumberText(const char* p, const char* end) {
  const char* q = p;
  if (*q == '-') ++q;
  if (q == end || !IsDigit(*q)) return NumberText{p, NumberFault::kNoDigit, false};
  q = *q == '0' ? q + 1 : SkipDigits(q, end);
  bool integer = true;
  if (q != end && *q == '.') {
    ++q;
    if (q == end || !IsDigit(*q)) return NumberText{q, NumberFault::kNoFractionDigit, false};
    q = SkipDigits(q, end);
    integer = false;
  }
  if (q != end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !IsDigit(*q)) return NumberText{q, NumberFault::kNoExponentDigit, false};
    q = SkipDigits(q, end);
    integer = false;
  }
  return NumberText{q, NumberFault::kNone, integer};
}

// The decimal of a number with a fraction or an exponent, from `start` to `end`, which
// ReadNumberText read.
inline Decimal DecimalOf(const char* start, const char* end) {
  Decimal decimal{};
  const char* q = start;
  decimal.negative = *q == '-';
  if (decimal.negative) ++q;
  const char* const integer_begin = q;
  q = *q == '0' ? q + 1 : SkipDigits(q, end);
  const char* const integer_end = q;
  const char* fraction_begin = q;
  if (q != end && *q == '.') {
    fraction_begin = ++q;
    q = SkipDigits(q, end);
  }
  const char* const fraction_end = q;
  std::int64_t exponent = 0;
  if (q != end) {  // 'e' or 'E'
    ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    for (; q != end; ++q) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The significant digits start at the first that is not zero: an integer part other
  // than "0" has no leading zero, and the zeros after "0." only move the exponent.
  std::ptrdiff_t digits = 0;
  std::uint64_t significand = 0;
  const char* first = fraction_begin;
  if (*integer_begin != '0') {
    digits = integer_end - integer_begin;
    significand = AppendDigits(0, integer_begin, integer_end);
  } else {
    while (first != fraction_end && *first == '0') ++first;
  }
  digits += fraction_end - first;
  decimal.significand = AppendDigits(significand, first, fraction_end);
  decimal.many_digits = digits > 19;
  decimal.exponent = exponent - (fraction_end - fraction_begin);
  return decimal;
}

}  // namespace vantrel::json_detail
