// What an interrupt does to a run: SIGINT and SIGTERM end the process at once, by the
// signal. Nothing is committed on the way out; the queue manager backs out the unit of
// work of a connection whose process has ended.
#pragma once

namespace vantrel {

// Gives SIGINT and SIGTERM their default action unless the parent set them to be
// ignored (as a shell does for a background job), which is then respected.
void LetInterruptsEndTheProcess();

}  // namespace vantrel
