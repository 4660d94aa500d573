// What happens to a message that is not poison: the JSON check, then the post (or, with
// -B, its records added to the batch's one request), or the routing of a message that is
// ASCII text but not valid JSON; and the post of a batch's request.
#pragma once

#include "delivery/bulk_batch.h"
#include "startup/run_options.h"

namespace vantrel {

// Delivers the current message (RunState's `message`) as `options` say; with -B its
// records go into `batch`, to be posted by PostBatch. Returns when the message was
// disposed of; every failure ends the process (through TidyUp) or throws for the get
// loop's catch-all.
void DeliverMessage(const RunOptions& options, BulkBatch& batch);

// With -B, before the commit: posts the records of `batch` in one request and empties
// it. A batch without records (its messages routed, or without records of their own) is
// not posted. A failed post ends the run with "HTTP Failure", so the batch goes back.
void PostBatch(const RunOptions& options, BulkBatch& batch);

// The disposal of a message that is ASCII text but not valid JSON: to the backout queue
// when the input queue names one, else the trigger switch and the end of the run.
void RouteInvalidMessage();

}  // namespace vantrel
