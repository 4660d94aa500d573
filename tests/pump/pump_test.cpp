// The get's wait interval: wait times 1000 while it fits MQ's 32-bit signed field,
// negative values included, and a clear refusal beyond.
#include "pump/pump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vantrel {
namespace {

TEST(WaitIntervalTest, WaitTimesThousandWhileItFits) {
  struct Case {
    std::int64_t wait;
    MQLONG expected;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1000},
      {300, 300000},
      {-1, -1000},
      {-5, -5000},
      {2147483, 2147483000},
      {-2147483, -2147483000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    EXPECT_EQ(WaitIntervalFor(c.wait), c.expected);
  }
}

TEST(WaitIntervalTest, ProductsBeyondThe32BitFieldAreRefused) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    WholeNumber wait;
    std::string shown;
  };
  const Case cases[] = {
      {{2147484}, "2147484"},
      {{-2147484}, "-2147484"},
      {{kMax}, "9223372036854775807"},
      {{kMin}, "-9223372036854775808"},
      // A wait beyond 64 bits is named as given, not as its saturated value.
      {{kMax, "99999999999999999999999"}, "99999999999999999999999"},
      {{kMin, "-99999999999999999999999"}, "-99999999999999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    try {
      WaitIntervalFor(c.wait);
      ADD_FAILURE() << "accepted";
    } catch (const std::range_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "GetWaitSecs " + c.shown +
                    " is out of range: the wait interval in milliseconds must fit a 32-bit "
                    "signed integer (-2147483 to 2147483 seconds)");
    }
  }
}

}  // namespace
}  // namespace vantrel
