// JSON numbers for both readers: the grammar of a number read in one pass, and for a
// number with a fraction or an exponent the double nearest to its decimal value (ties to
// even; too large an infinity, too small a zero, each of the number's sign). The pass is
// inline, since the readers meet a number every few bytes in numeric data; digits are
// tested and converted eight at a time.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "delivery/byte_scan.h"

namespace vantrel::json_detail {

// Where the text stops being a number by the JSON grammar.
enum class NumberFault : std::uint8_t {
  kNone,
  kNoDigit,          // no digit at the start or after the minus sign
  kNoFractionDigit,  // no digit after the decimal point
  kNoExponentDigit,  // no digit in the exponent
};

// A number as read from its first character. A double's value is
// significand × 10^exponent unless `many_digits` says the significand did not fit.
struct NumberText {
  const char* end;  // one past its last character; where the digit is missing on a fault
  NumberFault fault;
  bool integer;  // neither a fraction nor an exponent: the text itself is the value
  bool negative;
  bool many_digits;           // more than 19 significant digits
  std::uint64_t significand;  // the significant digits, without leading zeros
  std::int64_t exponent;
};

// NumberValue for the numbers the quick way below does not take.
double NumberValueByPowers(const NumberText& number, const char* start);

// The double of a number that is not an integer, read from `start` by ReadNumberText.
inline double NumberValue(const NumberText& number, const char* start) {
#if FLT_EVAL_METHOD == 0
  // Clinger's way: a significand up to 2^53 and a power of ten up to 10^22 are exact
  // doubles, so one multiplication or division rounds to the double nearest the exact
  // value (in the default rounding, which nothing in the program changes).
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!number.many_digits && number.significand <= (std::uint64_t{1} << 53) &&
      number.exponent >= -22 && number.exponent <= 22) {
    const double significand = static_cast<double>(number.significand);
    const double value = number.exponent < 0 ? significand / kPowersOfTen[-number.exponent]
                                             : significand * kPowersOfTen[number.exponent];
    return number.negative ? -value : value;
  }
#endif
  return NumberValueByPowers(number, start);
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

// Reads the number at `p` (a '-' or a digit, before `end`). The significand and exponent
// are only read for a number that is not an integer.
inline NumberText ReadNumberText(const char* p, const char* end) {
  NumberText number{};
  auto fault = [&number](NumberFault what, const char* at) {
    number.fault = what;
    number.end = at;
    return number;
  };
  const char* q = p;
  number.negative = *q == '-';
  if (number.negative) ++q;
  if (q == end || !IsDigit(*q)) return fault(NumberFault::kNoDigit, p);
  const char* const integer_begin = q;
  q = *q == '0' ? q + 1 : SkipDigits(q, end);
  const char* const integer_end = q;
  const char* fraction_begin = q;
  bool fraction = false;
  if (q != end && *q == '.') {
    ++q;
    if (q == end || !IsDigit(*q)) return fault(NumberFault::kNoFractionDigit, q);
    fraction_begin = q;
    q = SkipDigits(q, end);
    fraction = true;
  }
  const char* const fraction_end = q;
  std::int64_t exponent = 0;
  bool has_exponent = false;
  if (q != end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || !IsDigit(*q)) return fault(NumberFault::kNoExponentDigit, q);
    for (; q != end && IsDigit(*q); ++q) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
    has_exponent = true;
  }
  number.end = q;
  number.integer = !fraction && !has_exponent;
  if (number.integer) return number;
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
  number.significand = AppendDigits(significand, first, fraction_end);
  number.many_digits = digits > 19;
  number.exponent = exponent - (fraction_end - fraction_begin);
  return number;
}

}  // namespace vantrel::json_detail
