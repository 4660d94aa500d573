// `qmlite trigger-monitor`, the counterpart of IBM MQ's runmqtrm: gets each trigger
// message from an initiation queue, builds the MQTMC2 and starts the process's program
// as runmqtrm does on Linux and Windows (trigger_launch.h), one line per trigger message
// on standard output: the queue, the process, the program and its exit status, or with
// `verbose` the whole command as started, the MQTMC2 in it. It starts processes of the platform's
// own APPLTYPE (UNIX, or WINDOWSNT on Windows). A trigger message it cannot use goes to the queue
// manager's dead-letter queue behind a dead-letter header, or, when there is none, is reported and
// dropped.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "mqi_handles.h"

namespace qmlite {

// Runs until a stop request (stop_signals.h), or until the queue manager is stopped (status 0
// both). Connects with `credentials` when given, as a queue manager created with a user
// requires. Throws MqiError when it cannot connect, open the initiation queue or get from it.
int RunTriggerMonitor(const std::string& home, const std::string& qmname, const std::string& initq,
                      const std::optional<Credentials>& credentials, bool verbose,
                      std::ostream& out, std::ostream& err);

}  // namespace qmlite
