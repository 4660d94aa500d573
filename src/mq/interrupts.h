// The process's signal dispositions. SIGINT and SIGTERM end the process at once, by the
// signal: nothing is committed on the way out, and the queue manager backs out the unit
// of work of a connection whose process has ended. SIGPIPE is ignored, so a write to a
// peer or a reader that has gone is a failed write, never the end of the run.
#pragma once

namespace vantrel {

// Ignores SIGPIPE for the whole process (where the platform has it). Called first thing
// in main, before the log exists: a log record to a standard output whose reader has
// gone, or a post to a listener that hung up, must fail as a write, not kill the run.
void IgnoreBrokenPipes();

// Gives SIGINT and SIGTERM their default action, whatever the process inherited or
// start-up installed, so that no handler can run code such as a commit after them and
// an interrupt always ends the run (also a waiting get).
void LetInterruptsEndTheProcess();

}  // namespace vantrel
