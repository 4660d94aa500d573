// The log lines of the JSON check. The decoded value is written out only when the INFO
// line that shows it would be written, since that costs a full serialisation.
#include "delivery/json_check_log.h"

#include "base/log.h"
#include "delivery/json_writer.h"

namespace vantrel {

void LogJsonCheck(const JsonCheckResult& result, std::string_view message, const std::string& QName,
                  bool printmsg) {
  if (result.valid) {
    LogInfo("Message is valid JSON");
    if (printmsg && LogEnabled(LogLevel::kInfo)) {
      LogInfo("Message: '" + ToJson(result.document.root()) + "'");
    }
    return;
  }
  LogError("Invalid JSON message from queue '" + QName + "'.");
  if (printmsg) LogError("Message: '" + std::string(message) + "'");
  LogError("JSON Decode Error: " + result.fault.Description());
}

}  // namespace vantrel
