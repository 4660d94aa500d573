// The double of a JSON number, made from its significand w (at most 19 digits) and
// decimal exponent q by one multiplication of w with a 128-bit truncation of 5^q
// (Lemire's method): the exact product lies within 2^64 above the computed one, so unless
// the bits below the double's last place lie that close to a halfway point, the computed
// product rounds exactly as the exact one does. Every case it cannot settle that way
// (such a near tie, a subnormal result, more than 19 digits) goes to std::from_chars,
// which rounds correctly and is the reference.
#include "delivery/json_number.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace vantrel::json_detail {
namespace {

constexpr int kMinPower = -342;  // 10^-342 times any significand is below half the least double
constexpr int kMaxPower = 308;   // 10^309 is above the greatest

// 5^q ≈ (high·2^64 + low)·2^binary_exponent: its leading 128 bits, truncated.
struct Power {
  std::uint64_t high;
  std::uint64_t low;
  int binary_exponent;
};

// A number of any size, 32 bits a limb, the lowest first.
using BigNumber = std::vector<std::uint32_t>;

int BitLength(const BigNumber& n) {
  for (std::size_t i = n.size(); i-- > 0;) {
    if (n[i] != 0) return static_cast<int>(32 * i) + 32 - __builtin_clz(n[i]);
  }
  return 0;
}

// The 32 bits of `n` from bit `low` up; bits below bit 0 are zeros.
std::uint32_t Bits32(const BigNumber& n, int low) {
  auto limb = [&n](int i) { return i >= 0 && i < static_cast<int>(n.size()) ? n[i] : 0u; };
  const int index = low >= 0 ? low / 32 : (low - 31) / 32;
  const int shift = low - 32 * index;
  const std::uint64_t pair = (std::uint64_t{limb(index + 1)} << 32) | limb(index);
  return static_cast<std::uint32_t>(pair >> shift);
}

// The leading 128 bits of `n` (truncated), and where they start.
Power Leading128(const BigNumber& n) {
  const int length = BitLength(n);
  const int low = length - 128;
  return Power{(std::uint64_t{Bits32(n, low + 96)} << 32) | Bits32(n, low + 64),
               (std::uint64_t{Bits32(n, low + 32)} << 32) | Bits32(n, low), low};
}

// The table of 5^q for q from kMinPower to kMaxPower, made exactly once. Positive powers
// are exact products; a negative one is floor(2^1024 / 5^-q), each made from the one
// before by a division by 5, since floor(floor(x / a) / b) is floor(x / (a·b)).
class PowerTable {
 public:
  PowerTable() {
    BigNumber n{1};
    for (int q = 0; q <= kMaxPower; ++q) {
      powers_[q - kMinPower] = Leading128(n);
      std::uint64_t carry = 0;
      for (std::uint32_t& limb : n) {
        carry += std::uint64_t{limb} * 5;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
    }
    constexpr int kScale = 1024;
    n.assign(kScale / 32 + 1, 0);
    n.back() = 1;
    for (int q = -1; q >= kMinPower; --q) {
      std::uint64_t remainder = 0;
      for (std::size_t i = n.size(); i-- > 0;) {
        remainder = (remainder << 32) | n[i];
        n[i] = static_cast<std::uint32_t>(remainder / 5);
        remainder %= 5;
      }
      powers_[q - kMinPower] = Leading128(n);
      powers_[q - kMinPower].binary_exponent -= kScale;
    }
  }
  const Power& operator[](int q) const { return powers_[q - kMinPower]; }

 private:
  Power powers_[kMaxPower - kMinPower + 1];
};

struct Product {
  std::uint64_t high;
  std::uint64_t low;
};

#if defined(__SIZEOF_INT128__)
__extension__ using Unsigned128 = unsigned __int128;
#endif

inline Product Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const Unsigned128 product = static_cast<Unsigned128>(a) * b;
  return Product{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  const std::uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t middle = a_high * b_low + (low_low >> 32);
  const std::uint64_t middle2 = a_low * b_high + (middle & 0xFFFFFFFF);
  return Product{a_high * b_high + (middle >> 32) + (middle2 >> 32),
                 (middle2 << 32) | (low_low & 0xFFFFFFFF)};
#endif
}

// The double nearest to significand × 10^exponent (significand not 0, at most 19 digits),
// or false when the truncated power cannot settle it.
bool NearestDouble(std::uint64_t significand, std::int64_t exponent, double& value) {
  if (exponent < kMinPower) {
    value = 0.0;
    return true;
  }
  if (exponent > kMaxPower) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  static const PowerTable powers;
  const int q = static_cast<int>(exponent);
  const Power& power = powers[q];
  const int shift = __builtin_clzll(significand);
  const std::uint64_t w = significand << shift;
  // w × (high·2^64 + low) = top·2^128 + middle·2^64 + (low bits, which cannot matter).
  const Product by_high = Multiply(w, power.high);
  const Product by_low = Multiply(w, power.low);
  const std::uint64_t middle = by_high.low + by_low.high;
  const std::uint64_t top = by_high.high + (middle < by_high.low ? 1 : 0);
  // The product is 2^190 or more: its leading bit is bit 63 or 62 of `top`. Below the 53
  // bits of the double and its rounding bit lie `below` bits of `top`, then `middle`.
  const int leading = static_cast<int>(top >> 63);
  const int below = 9 + leading;
  const std::uint64_t half = std::uint64_t{1} << below;
  const std::uint64_t rest = top & ((half << 1) - 1);
  if ((rest == half && middle == 0) || (rest == half - 1 && middle == ~std::uint64_t{0})) {
    return false;  // within 2^64 of a halfway point: the exact product may lie either side
  }
  std::uint64_t mantissa = (top >> (below + 1)) + (rest >= half ? 1 : 0);
  int binary_exponent = 190 + leading + power.binary_exponent + q - shift;
  if (binary_exponent < -1022) return false;  // subnormal: rounded at another place
  if (mantissa == std::uint64_t{1} << 53) {
    mantissa >>= 1;
    ++binary_exponent;
  }
  if (binary_exponent > 1023) {
    value = std::numeric_limits<double>::infinity();
    return true;
  }
  const std::uint64_t bits = (static_cast<std::uint64_t>(binary_exponent + 1023) << 52) |
                             (mantissa & ((std::uint64_t{1} << 52) - 1));
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// For a number std::from_chars found out of range: whether its magnitude is large
// (overflow) rather than small (underflow). `p` to `end` is a checked JSON number.
bool Overflows(const char* p, const char* end) {
  if (*p == '-') ++p;
  long long first_digit_exponent = 0;  // decimal exponent of the first non-zero digit
  bool seen_nonzero = false;
  long long position = 0;  // digits before the point count up, after it down
  for (; p != end && IsDigit(*p); ++p, ++position) {
    if (*p != '0' && !seen_nonzero) {
      seen_nonzero = true;
      first_digit_exponent = position;
    }
  }
  const long long integer_digits = position;
  if (seen_nonzero) first_digit_exponent = integer_digits - 1 - first_digit_exponent;
  if (p != end && *p == '.') {
    ++p;
    for (long long k = 1; p != end && IsDigit(*p); ++p, ++k) {
      if (*p != '0' && !seen_nonzero) {
        seen_nonzero = true;
        first_digit_exponent = -k;
      }
    }
  }
  if (!seen_nonzero) return false;  // a zero stays a zero whatever its exponent
  long long exponent = 0;
  if (p != end) {  // 'e' or 'E'
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p != end; ++p) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return first_digit_exponent + exponent > 0;
}

// std::from_chars on a checked number; out of its range, the infinity or zero nearest.
double FromChars(const char* start, const char* end) {
  double value = 0.0;
  const auto result = std::from_chars(start, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value unset: the nearest double is an infinity or a zero.
    value = Overflows(start, end) ? std::numeric_limits<double>::infinity() : 0.0;
    if (*start == '-') value = -value;
  }
  return value;  // the grammar was checked: from_chars either succeeded or was out of range
}

}  // namespace

double DoubleOfText(std::string_view text) {
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  const char* end = text.data() + text.size();
  return NumberValue(DecimalOf(text.data(), end), text.data(), end);
}

double NumberValueByPowers(const Decimal& decimal, const char* start, const char* end) {
  if (!decimal.many_digits) {
    double value = 0.0;
    if (decimal.significand == 0 || NearestDouble(decimal.significand, decimal.exponent, value)) {
      return decimal.negative ? -value : value;
    }
  }
  return FromChars(start, end);
}

}  // namespace vantrel::json_detail
