// Starts a triggered program as a trigger monitor does, but without a shell: the argument
// vector is APPLICID's words, the MQTMC2 as one argument, then ENVRDATA's words, so no
// text in the trigger data or user data can change what runs.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qmlite {

class LaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LaunchPlan {
  std::vector<std::string> argv;
  bool background = false;  // ENVRDATA ended in '&': do not wait
};

// Splits `applicid` and `envrdata` by shell quoting (no expansion). An unquoted,
// unescaped '&' at the very end of ENVRDATA (alone or stuck to the last word) asks for a
// background start and is not passed on. Throws LaunchError for an APPLICID without
// words and for quoting errors.
LaunchPlan PlanTriggerLaunch(const std::string& applicid, const std::string& envrdata,
                             const std::string& trigger_message);

// Starts argv[0] (looked up in PATH when it has no '/') with the environment of this
// process. Returns the child's pid; throws LaunchError when it cannot be started.
pid_t StartProgram(const std::vector<std::string>& argv);

// Waits for `pid` and returns its exit status, or 128 plus the signal that ended it.
int WaitForExit(pid_t pid);

}  // namespace qmlite
