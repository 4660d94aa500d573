// The get loop and its wait switch. Handlers sit at the get and at the commit; one
// catch-all around the loop ends the run on any other error with its description.
#include "pump/pump.h"

#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/log.h"
#include "delivery/bulk_batch.h"
#include "mq/backout.h"
#include "mq/connection.h"
#include "mq/mq_error.h"
#include "mq/mqi.h"
#include "mq/run_state.h"
#include "pump/commit_counts.h"
#include "pump/deliver.h"

namespace vantrel {
namespace {

constexpr MQLONG kGetOptions =
    MQGMO_WAIT | MQGMO_CONVERT | MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING;

// The get writes the message's own identifiers, character set and encoding into `md`,
// and a get reads them as its selection and its conversion target. Left as the last
// get wrote them, the next get would select only a message with the last one's
// identifiers, and would convert the next message into the last one's character set (an
// ASCII message after an EBCDIC one that could not be converted would come in EBCDIC).
// Every other field of md goes into the next get unchanged.
void PrepareForGet(MQMD& md) {
  std::memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
  std::memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
  md.CodedCharSetId = MQCCSI_Q_MGR;
  md.Encoding = MQENC_NATIVE;
}

// With -B the byte limit bounds the batch's request body as well as the messages' bytes.
bool LimitReached(const RunOptions& options, const CommitCounts& counts, const BulkBatch& batch) {
  const std::int64_t bytes = options.cmitbytes.value;
  return (options.cmitmsgs.value != 0 && counts.CmitMsgs >= options.cmitmsgs.value) ||
         (bytes != 0 && (counts.CmitBytes >= bytes || batch.bytes() >= bytes));
}

// The end of a unit of work: with -B its one request first, so that the gets are
// committed only once the listener has taken every record.
void EndBatch(const RunOptions& options, CommitCounts& counts, BulkBatch& batch) {
  if (options.bulkbatch) PostBatch(options, batch);
  CommitWork(counts);
}

// One pass of the loop. Returns false when the run is finished.
bool Pass(const RunOptions& options, MQGMO& gmo, CommitCounts& counts, BulkBatch& batch) {
  RunState& state = State();
  // Never wait while a batch is open, so that it is committed as soon as the queue runs
  // dry; wait only with nothing uncommitted.
  if (counts.CmitMsgs > 0) {
    gmo.Options &= ~MQGMO_WAIT;
  } else {
    gmo.Options |= MQGMO_WAIT;
  }

  std::optional<std::string> warning;
  try {
    PrepareForGet(state.md);
    warning = Get(*state.qmgr, *state.queue, state.md, gmo, state.message);
  } catch (const MQError& e) {
    if (e.reason == MQRC_NO_MSG_AVAILABLE) {
      if (counts.CmitMsgs > 0) {
        EndBatch(options, counts, batch);
        return true;
      }
      LogInfo("No more messages on queue '" + state.QName + "'. Closing application.");
      return false;
    }
    LogError("Getting from queue '" + state.QName + "' failed.\n" + e.what());
    TidyUp("Getting Failed");
  }
  if (warning) {
    LogWarning("Message from queue '" + state.QName +
               "' was returned with a warning and is processed as returned.\n" + *warning);
  }

  const std::int64_t length = static_cast<std::int64_t>(state.message.size());
  if (LogEnabled(LogLevel::kInfo)) {  // spares the per-message text when INFO is off
    LogInfo("Message Retrieved from Queue '" + state.QName + "' is " + std::to_string(length) +
            " bytes long");
  }
  counts.update(length);

  if (state.BOThresh > 0 && state.md.BackoutCount > state.BOThresh) {
    LogWarning("Message has a Backout Count of " + std::to_string(state.md.BackoutCount));
    PutToBOQueue("Poison Message Found");
  } else {
    DeliverMessage(options, batch);
  }

  if (LimitReached(options, counts, batch)) EndBatch(options, counts, batch);
  return true;
}

}  // namespace

MQLONG WaitIntervalFor(const WholeNumber& wait) {
  constexpr std::int64_t kMax = std::numeric_limits<MQLONG>::max() / 1000;
  constexpr std::int64_t kMin = std::numeric_limits<MQLONG>::min() / 1000;
  if (wait.value > kMax || wait.value < kMin) {
    throw std::range_error("GetWaitSecs " + wait.Text() +
                           " is out of range: the wait interval in milliseconds must fit "
                           "a 32-bit signed integer (" +
                           std::to_string(kMin) + " to " + std::to_string(kMax) + " seconds)");
  }
  return static_cast<MQLONG>(wait.value * 1000);
}

[[noreturn]] void RunPump(const RunOptions& options) {
  RunState& state = State();
  CommitCounts counts;
  BulkBatch batch;
  try {
    state.md = MQMD{MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = kGetOptions;
    gmo.WaitInterval = WaitIntervalFor(options.wait);
    LogInfo("Getting from queue '" + state.QName + "' (using " +
            std::to_string(options.wait.value) + " second wait interval)");
    while (Pass(options, gmo, counts, batch)) {
    }
  } catch (const std::exception& e) {
    LogError(e.what());
    TidyUp(std::string(e.what()));
  } catch (...) {
    const std::string description = "An unknown error ended the get loop";
    LogError(description);
    TidyUp(description);
  }
  TidyUp(std::nullopt);
}

}  // namespace vantrel
