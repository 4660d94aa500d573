// What happens to a message that is not poison: the JSON check, then the post, or the
// routing of a message that is ASCII text but not valid JSON.
#pragma once

#include "startup/run_options.h"

namespace vantrel {

// Delivers the current message (RunState's `message`) as `options` say. Returns when
// the message was disposed of; every failure ends the process (through TidyUp) or
// throws for the get loop's catch-all.
void DeliverMessage(const RunOptions& options);

// The disposal of a message that is ASCII text but not valid JSON: to the backout queue
// when the input queue names one, else the trigger switch and the end of the run.
void RouteInvalidMessage();

}  // namespace vantrel
