// Backout routing and the trigger switch. The put to the backout queue belongs to the
// unit of work of the get, so it becomes final at the next commit; the trigger switch
// is outside it and stays off after the back out of TidyUp.
#include "mq/backout.h"

#include <exception>

#include "base/log.h"
#include "mq/connection.h"
#include "mq/mq_error.h"
#include "mq/mqi.h"
#include "mq/run_state.h"

namespace vantrel {

void PutToBOQueue(const std::string& exitMsg) {
  RunState& state = State();
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_PASS_ALL_CONTEXT | MQPMO_SYNCPOINT | MQPMO_FAIL_IF_QUIESCING;
  pmo.Context = *state.queue;
  try {
    PutOne(*state.qmgr, state.BOQName, state.md, pmo, state.message.view());
  } catch (const std::exception& e) {  // an MQ error, or a name MQ cannot hold
    LogError("Putting to backout queue '" + state.BOQName + "' failed.\n" + e.what());
    OnFailure(exitMsg);
  }
  LogInfo("Invalid message put to backout queue '" + state.BOQName + "'");
}

[[noreturn]] void OnFailure(const std::string& exitMsg) {
  RunState& state = State();
  LogInfo("Turning off triggering for input queue '" + state.QName + "'.");
  try {
    SetNumber(*state.qmgr, *state.queue, MQIA_TRIGGER_CONTROL, MQTC_OFF);
  } catch (const MQError& e) {
    LogError("Turning off triggering on queue '" + state.QName + "' failed.\n" + e.what());
  }
  TidyUp(exitMsg);
}

}  // namespace vantrel
