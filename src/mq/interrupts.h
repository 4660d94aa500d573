// What an interrupt does to a run: SIGINT and SIGTERM end the process at once, by the
// signal. Nothing is committed on the way out; the queue manager backs out the unit of
// work of a connection whose process has ended.
#pragma once

namespace vantrel {

// Gives SIGINT and SIGTERM their default action, whatever the process inherited or
// start-up installed, so that no handler can run code such as a commit after them and
// an interrupt always ends the run (also a waiting get).
void LetInterruptsEndTheProcess();

}  // namespace vantrel
