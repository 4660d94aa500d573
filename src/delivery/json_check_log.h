// The log lines of the JSON check, for the get loop to write after CheckJson: the
// check itself stays a pure function of the message.
#pragma once

#include <string>
#include <string_view>

#include "delivery/json_check.h"

namespace vantrel {

// Valid: INFO "Message is valid JSON", then with `printmsg` INFO "Message: '%s'" with the
// decoded value written out. Not valid: ERROR "Invalid JSON message from queue '%s'."
// with `QName`, then with `printmsg` ERROR "Message: '%s'" with `message` as got, then
// ERROR "JSON Decode Error: %s" with the fault's description.
void LogJsonCheck(const JsonCheckResult& result, std::string_view message, const std::string& QName,
                  bool printmsg);

}  // namespace vantrel
