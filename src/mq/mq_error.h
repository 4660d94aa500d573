// The MQ error: what every MQI call of the program raises when it does not complete
// with MQCC_OK. It carries IBM's reason code and completion code, and a description for
// log lines such as "MQGET: MQRC_GET_INHIBITED (2016)".
#pragma once

#include <cmqc.h>

#include <stdexcept>
#include <string>

namespace vantrel {

class MQError : public std::runtime_error {
 public:
  MQError(const char* call, MQLONG compCode, MQLONG reason);

  MQLONG reason;    // IBM's reason code; callers test it only for MQRC_NO_MSG_AVAILABLE
  MQLONG compCode;  // MQCC_WARNING or MQCC_FAILED
};

// "CALL: NAME (NUMBER)", the reason's name from IBM's value-to-name table; a reason the
// table does not know reads "CALL: unknown reason code (NUMBER)".
std::string DescribeReason(const char* call, MQLONG reason);

// The one place that raises the MQ error: throws MQError unless `compCode` is MQCC_OK.
void RaiseUnlessOk(const char* call, MQLONG compCode, MQLONG reason);

}  // namespace vantrel
