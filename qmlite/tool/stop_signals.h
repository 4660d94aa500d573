// SIGINT and SIGTERM as a request to stop, for the tool's long-running command (the
// trigger monitor): the handler only notes the request, and a blocking wait that the
// signal interrupts returns so that the command can end in order.
#pragma once

namespace qmlite {

// Installs the handlers (without SA_RESTART, so waits return with EINTR).
void CatchStopSignals();
// Whether SIGINT or SIGTERM has arrived since CatchStopSignals().
bool StopRequested();

}  // namespace qmlite
