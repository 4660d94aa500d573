// The delivery seam. Until the JSON check and the HTTP post are wired in, a message that
// is not poison is taken as delivered: it is counted and committed with its batch.
#include "pump/deliver.h"

#include "mq/backout.h"
#include "mq/run_state.h"

namespace vantrel {

void DeliverMessage(const RunOptions& options) {
  (void)options;
}

void RouteInvalidMessage() {
  if (!State().BOQName.empty()) {
    PutToBOQueue("Invalid Message Found");
  } else {
    OnFailure("Invalid Message Found");
  }
}

}  // namespace vantrel
