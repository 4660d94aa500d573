// CommitWork: the commit of a batch of gets (and of moves to the backout queue).
#include "pump/commit_counts.h"

#include <string>

#include "base/log.h"
#include "mq/connection.h"
#include "mq/mq_error.h"
#include "mq/mqi.h"
#include "mq/run_state.h"

namespace vantrel {

void CommitWork(CommitCounts& counts) {
  RunState& state = State();
  LogInfo("Commit get of " + std::to_string(counts.CmitMsgs) + " message" +
          (counts.CmitMsgs == 1 ? "" : "s") + " (" + std::to_string(counts.CmitBytes) +
          " bytes of data) from queue '" + state.QName + "'");
  try {
    Commit(*state.qmgr);
  } catch (const MQError& e) {
    LogError(std::string("Commit failed.\n") + e.what());
    TidyUp("Commit Failed");
  }
  counts.clear();
}

}  // namespace vantrel
