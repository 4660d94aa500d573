// JSON numbers: the grammar read in one pass (where a number ends, where it breaks), and
// the double of every kind of decimal text against std::from_chars, the reference: few
// and many digits, leading zeros, every exponent, halfway cases and the double's ends.
#include "delivery/json_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel::json_detail {
namespace {

// For a number with a fault, end is the place the code reports: 0 for a missing first digit, and
// otherwise just after the point or exponent sign where a digit should follow.
TEST(JsonNumberTest, ReadsTheGrammar) {
  struct Case {
    std::string text;
    NumberFault fault;
    std::size_t end;  // where it ends, or where the digit is missing
    bool integer;
  };
  const std::vector<Case> cases = {
      {"0", NumberFault::kNone, 1, true},
      {"-0", NumberFault::kNone, 2, true},
      {"12345678901234567890123", NumberFault::kNone, 23, true},
      {"01", NumberFault::kNone, 1, true},  // the reader rejects what follows
      {"1.5", NumberFault::kNone, 3, false},
      {"1e5", NumberFault::kNone, 3, false},
      {"1E+5,", NumberFault::kNone, 4, false},
      {"-0.0e-0]", NumberFault::kNone, 7, false},
      {"123456789.123456789x", NumberFault::kNone, 19, false},
      {"-", NumberFault::kNoDigit, 0, false},
      {"-a", NumberFault::kNoDigit, 0, false},
      {"1.", NumberFault::kNoFractionDigit, 2, false},
      {"1.e5", NumberFault::kNoFractionDigit, 2, false},
      {"1e", NumberFault::kNoExponentDigit, 2, false},
      {"1e+", NumberFault::kNoExponentDigit, 3, false},
      {"1.5E-x", NumberFault::kNoExponentDigit, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const NumberText number = ReadNumberText(c.text.data(), c.text.data() + c.text.size());
    EXPECT_EQ(number.fault, c.fault);
    // end is a pointer into the text; its distance from the start is the length read, for example
    // 19 for the 19 bytes before the "x".
    EXPECT_EQ(static_cast<std::size_t>(number.end - c.text.data()), c.end);
    // integer is only meaningful when the number read without a fault.
    if (c.fault == NumberFault::kNone) {
      EXPECT_EQ(number.integer, c.integer);
    }
  }
}

// The double of `text` by NumberValue, and whether std::from_chars gives the same one.
::testing::AssertionResult AsFromChars(const std::string& text) {
  const char* end = text.data() + text.size();
  const NumberText number = ReadNumberText(text.data(), end);
  // Only texts read whole and as non-integers are compared, since NumberValue is used here to give
  // the double.
  if (number.fault != NumberFault::kNone || number.end != end || number.integer) {
    return ::testing::AssertionFailure() << text << " is not read as a double";
  }
  double expected = 0.0;
  const auto reference = std::from_chars(text.data(), end, expected);
  // When from_chars reports an error there is no reference double, so the text passes; 123e-400
  // below may take this path.
  if (reference.ec != std::errc()) return ::testing::AssertionSuccess();  // out of its range
  const double got = NumberValue(DecimalOf(text.data(), end), text.data(), end);
  // Comparing the bits rather than with == also catches a wrong zero sign.
  if (std::memcmp(&got, &expected, sizeof got) != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g, not %.17g", got, expected);
    return ::testing::AssertionFailure() << text << " gives " << buf;
  }
  return ::testing::AssertionSuccess();
}

TEST(JsonNumberTest, GivesTheDoubleFromCharsGives) {
  // The fixed seed makes every failing text reproducible.
  std::mt19937_64 random(3);
  auto digits = [&random](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    if (text[0] == '0') text[0] = static_cast<char>('1' + random() % 9);
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    // For d = "4821", point 2 and exponent -17, the text is "48.21e-17"; point 0 gives "4.0e-17"
    // and point 4 gives "4821.0e-17". Exponents range from -345 to 334.
    const std::string d = digits(1 + random() % 25);
    const std::size_t point = random() % (d.size() + 1);
    const std::string exponent = std::to_string(static_cast<int>(random() % 680) - 345);
    ASSERT_TRUE(AsFromChars(d.substr(0, point == 0 ? 1 : point) + "." +
                            (point == 0 || point == d.size() ? "0" : d.substr(point)) + "e" +
                            exponent));
    ASSERT_TRUE(AsFromChars("-0." + std::string(random() % 30, '0') + d));
    // The E exponent, 0 to 24, makes an integer digit string read as a double with no point.
    ASSERT_TRUE(AsFromChars(d + "E+" + std::to_string(random() % 25)));
    // Random bits give doubles of every exponent. Each finite one is printed with 17, 16 and 4
    // significant digits; prints without a point or an e would read as integers and are skipped.
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char buf[64];
    for (const char* format : {"%.17g", "%.16g", "%.3e"}) {
      std::snprintf(buf, sizeof buf, format, value);
      const std::string text = buf;
      if (text.find_first_of(".e") != std::string::npos) {
        ASSERT_TRUE(AsFromChars(text));
      }
    }
#if LDBL_MANT_DIG >= 64
    // Halfway between two doubles, exactly: the tie goes to the even one.
    if (std::fabs(value) < 1e300) {
      const long double mid =
          (static_cast<long double>(value) + std::nextafter(value, INFINITY)) / 2;
      char exact[900];
      std::snprintf(exact, sizeof exact, "%.780Le", mid);
      ASSERT_TRUE(AsFromChars(exact));
    }
#endif
  }
  // The largest and smallest normal and subnormal doubles and texts beside them, 2^53 + 1 and + 3,
  // decimals that do not terminate in binary, integers around 2^64 and a value that underflows.
  for (const char* edge :
       {"1.7976931348623157e308", "1.7976931348623158e308", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "4.9406564584124654e-324", "1e-320", "9007199254740993.0",
        "9007199254740995.0", "1e23", "8.589973e9", "0.1", "0.3", "1e22", "1e-22", "123e-400",
        "0.000000000000000000000000000001", "18446744073709551615.0", "10000000000000000000.0e-19",
        "99999999999999999999.9"}) {
    EXPECT_TRUE(AsFromChars(edge));
  }
}

}  // namespace
}  // namespace vantrel::json_detail
