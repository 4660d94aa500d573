// The start-up stage: options from the command line or the trigger message, commit
// limits, the log, the start-up lines, the queue-manager and queue names, the URL check
// and the password. Ends the process itself on a command-line error (status 2), a help
// request (status 0), a missing URL (status 1) and the faults listed in startup.cpp.
#pragma once

#include <string>

#include "startup/run_options.h"

namespace vantrel {

struct StartUpResult {
  RunOptions options;
  bool Triggered = false;
  std::string QMName;    // queue manager in effect; may be empty
  std::string QName;     // input queue in effect; may be empty
  std::string password;  // password in effect; empty when none
};

// Runs start-up on the process's argument words. May overwrite a -P value in `argv`
// so that process listings do not show it.
StartUpResult StartUp(int argc, char** argv);

}  // namespace vantrel
