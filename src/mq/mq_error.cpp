// The MQ error's description, built from IBM's reason-code names (cmqstrc.h).
#include "mq/mq_error.h"

// IBM's cmqstrc.h defines its functions in the header and returns string literals as
// char *, so it is included in this one translation unit only, with that warning quiet.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wwrite-strings"
#endif
#include <cmqstrc.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vantrel {

std::string DescribeReason(const char* call, MQLONG reason) {
  std::string name = MQRC_STR(reason);
  if (name.empty()) name = "unknown reason code";
  return std::string(call) + ": " + name + " (" + std::to_string(reason) + ")";
}

MQError::MQError(const char* call, MQLONG compCode, MQLONG reason)
    : std::runtime_error(DescribeReason(call, reason)), reason(reason), compCode(compCode) {}

void RaiseUnlessOk(const char* call, MQLONG compCode, MQLONG reason) {
  if (compCode != MQCC_OK) throw MQError(call, compCode, reason);
}

}  // namespace vantrel
