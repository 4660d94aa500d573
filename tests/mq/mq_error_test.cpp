// The MQ error's description: the call, the reason's name and its number.
#include "mq/mq_error.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The last case checks the fallback for a code with no name, which still shows its number.
TEST(MQErrorTest, DescriptionNamesCallReasonAndNumber) {
  struct Case {
    const char* call;
    MQLONG reason;
    const char* expected;
  };
  const Case cases[] = {
      {"MQGET", MQRC_GET_INHIBITED, "MQGET: MQRC_GET_INHIBITED (2016)"},
      {"MQGET", MQRC_NO_MSG_AVAILABLE, "MQGET: MQRC_NO_MSG_AVAILABLE (2033)"},
      {"MQCONNX", MQRC_NOT_AUTHORIZED, "MQCONNX: MQRC_NOT_AUTHORIZED (2035)"},
      {"MQPUT1", MQRC_UNKNOWN_OBJECT_NAME, "MQPUT1: MQRC_UNKNOWN_OBJECT_NAME (2085)"},
      {"MQCMIT", 999999, "MQCMIT: unknown reason code (999999)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DescribeReason(c.call, c.reason), c.expected);
  }
}

// Only MQCC_OK passes. Both MQCC_WARNING and MQCC_FAILED must throw an MQError that carries the
// reason and completion code, with what() in the same form DescribeReason gives.
TEST(MQErrorTest, RaisedForEveryCompletionButOk) {
  EXPECT_NO_THROW(RaiseUnlessOk("MQCMIT", MQCC_OK, MQRC_NONE));
  for (MQLONG compCode : {MQCC_WARNING, MQCC_FAILED}) {
    try {
      RaiseUnlessOk("MQCMIT", compCode, MQRC_BACKED_OUT);
      // Reached only when nothing was thrown; an exception of another type escapes the catch and
      // fails the test.
      ADD_FAILURE() << "no MQ error for completion code " << compCode;
    } catch (const MQError& e) {
      EXPECT_EQ(e.reason, MQRC_BACKED_OUT);
      EXPECT_EQ(e.compCode, compCode);
      EXPECT_STREQ(e.what(), "MQCMIT: MQRC_BACKED_OUT (2003)");
    }
  }
}

}  // namespace
}  // namespace vantrel
