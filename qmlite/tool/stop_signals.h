// A request to stop, for the tool's long-running command (the trigger monitor): SIGINT
// and SIGTERM on POSIX, Ctrl-C, Ctrl-Break and closing the console on Windows. The
// handler only notes the request; the monitor's waits (its gets, the wait for a started
// program) end often enough to see it, so that the command can end in order.
#pragma once

namespace qmlite {

// Installs the handlers (on POSIX without SA_RESTART, so waits return with EINTR).
void CatchStopSignals();
// Whether a stop was requested since CatchStopSignals().
bool StopRequested();

}  // namespace qmlite
