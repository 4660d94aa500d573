// The delivery of one message: the JSON check, then either the post of its payload (or
// its place in the batch's request) or, for ASCII text that is not valid JSON, the
// routing to the backout queue or the trigger switch.
#include "pump/deliver.h"

#include <string_view>

#include "base/log.h"
#include "delivery/http_client.h"
#include "delivery/json_check.h"
#include "delivery/json_check_log.h"
#include "delivery/payload.h"
#include "mq/backout.h"
#include "mq/connection.h"
#include "mq/run_state.h"

namespace vantrel {
namespace {

void PostOrEndRun(const Payload& payload, const RunOptions& options) {
  try {
    HttpPost(payload, options);
  } catch (const PostFailed&) {
    // The ERROR line is written; the open batch, this message included, goes back.
    TidyUp("HTTP Failure");
  }
}

}  // namespace

void DeliverMessage(const RunOptions& options, BulkBatch& batch) {
  RunState& state = State();
  const std::string_view message = state.message.view();
  // A body that is not ASCII, or that the reader cannot take, throws here and ends the
  // run through the get loop's catch-all: it is backed out, never moved.
  const JsonCheckResult checked = CheckJson(message);
  LogJsonCheck(checked, message, state.QName, options.printmsg);
  if (!checked.valid) {
    RouteInvalidMessage();
    return;
  }
  // A bulk message of the wrong shape throws here, for the catch-all as well.
  if (options.bulkbatch) {
    batch.Add(checked.document.root());
    return;
  }
  PostOrEndRun(BuildPayload(checked.document.root(), options.bulk, options.url.value_or("")),
               options);
}

void PostBatch(const RunOptions& options, BulkBatch& batch) {
  if (batch.records() == 0) {
    if (batch.messages() > 0) {
      LogInfo("Nothing to post for a batch of " + DescribeBatch(batch.messages(), 0));
    }
    batch.Take(options.url.value_or(""));
    return;
  }
  PostOrEndRun(batch.Take(options.url.value_or("")), options);
}

void RouteInvalidMessage() {
  if (!State().BOQName.empty()) {
    PutToBOQueue("Invalid Message Found");
  } else {
    OnFailure("Invalid Message Found");
  }
}

}  // namespace vantrel
