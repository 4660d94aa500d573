// Starts a triggered program as IBM MQ's trigger monitor does on Linux: one command, made
// of APPLICID, the MQTMC2 and ENVRDATA, run by /bin/sh. APPLICID and ENVRDATA are the
// administrator's command text, so a redirection or a trailing '&' in ENVRDATA works as
// with IBM MQ. The MQTMC2 holds text that any user of the queue may influence (TRIGDATA,
// USERDATA); it is the shell's positional parameter "$1", never read as command text, so
// nothing in it can change what runs. Process start and wait live here alone.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace qmlite {

class LaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TriggerCommand {
  std::string script;           // for /bin/sh -c: APPLICID "$1" ENVRDATA
  std::string trigger_message;  // the MQTMC2, passed as $1
  std::string shown;            // for a log: APPLICID "<MQTMC2>" ENVRDATA, as IBM MQ builds it
};

// APPLICID and ENVRDATA with their trailing blanks removed, the MQTMC2 between them.
// Throws LaunchError for an APPLICID that names nothing.
TriggerCommand BuildTriggerCommand(const std::string& applicid, const std::string& envrdata,
                                   const std::string& trigger_message);

// Starts the command in this process's working directory with its environment (SIGPIPE
// back to its default). Returns the shell's pid; throws LaunchError when the shell
// cannot be started.
pid_t StartTriggerCommand(const TriggerCommand& command);

// Waits for `pid` and returns its exit status, or 128 plus the signal that ended it.
// With `interrupted`, a signal that arrives meanwhile ends the wait early (nullopt) when
// interrupted() says so; the child goes on. Throws LaunchError when it cannot wait.
std::optional<int> WaitForExit(pid_t pid, bool (*interrupted)() = nullptr);

// The shell's status for a command it could not run (not found, not executable).
bool CouldNotRun(int status);

}  // namespace qmlite
