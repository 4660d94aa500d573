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
      {0, 0}, {1, 1000}, {300, 300000}, {-1, -1000}, {-5, -5000},
      {2147483, 2147483000}, {-2147483, -2147483000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    EXPECT_EQ(WaitIntervalFor(c.wait), c.expected);
  }
}

TEST(WaitIntervalTest, ProductsBeyondThe32BitFieldAreRefused) {
  const std::int64_t waits[] = {2147484, -2147484, std::numeric_limits<std::int64_t>::max(),
                                std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t wait : waits) {
    SCOPED_TRACE(wait);
    try {
      WaitIntervalFor(wait);
      ADD_FAILURE() << "accepted";
    } catch (const std::range_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "GetWaitSecs " + std::to_string(wait) +
                    " is out of range: the wait interval in milliseconds must fit a 32-bit "
                    "signed integer (-2147483 to 2147483 seconds)");
    }
  }
}

}  // namespace
}  // namespace vantrel
