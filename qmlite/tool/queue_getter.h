// `qmlite get`: destructive gets through the MQI itself (MQCONNX, MQOPEN, MQGET under
// syncpoint, MQCMIT), so the tool takes messages exactly as an application would.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "mqi_handles.h"

namespace qmlite {

// Gets messages from `queue` until none is left (or none arrives within `wait_seconds`),
// writing each body and a line feed to `out`. A message is committed only after its body
// was written and flushed, so a failed write backs it out instead of losing it. Returns
// the number of messages taken; throws MqiError, whose text gives the cause from the
// queue manager's error log (in `home`) when the reason is a failure of its store.
long GetAllMessages(const std::string& home, const std::string& qmname, const std::string& queue,
                    int wait_seconds, const std::optional<Credentials>& credentials,
                    std::ostream& out);

}  // namespace qmlite
