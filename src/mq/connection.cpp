// Set-up of the connection and the input queue, and TidyUp. Set-up's failures are
// handled right at each call; TidyUp ends the process by std::exit, which no exception
// handler can intercept.
#include "mq/connection.h"

#include <exception>

#include "base/exit_message.h"
#include "base/log.h"
#include "base/white_space.h"
#include "mq/interrupts.h"
#include "mq/mq_error.h"
#include "mq/mqi.h"
#include "mq/run_state.h"

namespace vantrel {
namespace {

constexpr MQLONG kOpenOptions =
    MQOO_INQUIRE | MQOO_SET | MQOO_INPUT_AS_Q_DEF | MQOO_SAVE_ALL_CONTEXT | MQOO_FAIL_IF_QUIESCING;

}  // namespace

void SetUp(const StartUpResult& startup) {
  LetInterruptsEndTheProcess();
  RunState& state = State();
  state.QMName = startup.QMName;
  state.QName = startup.QName;

  const std::string user = startup.options.user.value_or("");
  try {
    state.qmgr = Connect(state.QMName, user, user.empty() ? std::string() : startup.password);
  } catch (const std::exception& e) {  // an MQ error, or a name MQ cannot hold
    LogError("Connecting to queue manager '" + state.QMName + "' failed.\n" + e.what());
    ExitWith("Connection Failed");
  }
  LogInfo("Connected to queue manager '" + state.QMName + "'");

  try {
    state.queue = Open(*state.qmgr, state.QName, kOpenOptions);
  } catch (const std::exception& e) {  // an MQ error, or a name MQ cannot hold
    LogError("Opening queue '" + state.QName + "' failed.\n" + e.what());
    TidyUp("Queue Open Failed");
  }
  LogInfo("Opened queue '" + state.QName + "'");

  try {
    state.BOQName = TrimWhiteSpace(
        InquireText(*state.qmgr, *state.queue, MQCA_BACKOUT_REQ_Q_NAME, MQ_Q_NAME_LENGTH));
    state.BOThresh = InquireNumber(*state.qmgr, *state.queue, MQIA_BACKOUT_THRESHOLD);
  } catch (const MQError& e) {
    LogError("Inquiring queue '" + state.QName + "' failed.\n" + e.what());
    TidyUp("Queue Inquire Failed");
  }
  LogInfo("Input Queue " + state.QName + " has BOQNAME(" + state.BOQName + ") BOTHRESH(" +
          std::to_string(state.BOThresh) + ")");

  if (state.BOThresh > 0 && state.BOQName.empty()) {
    LogWarning("Input Queue has BOTHRESH set without BOQNAME. Backout processing ignored");
    state.BOThresh = 0;
  }
  // A message moved to the queue it came from is got again after the commit, and moved
  // again, without end: go on as if there were no backout queue, so that an invalid
  // message switches triggering off and ends the run.
  if (!state.BOQName.empty() && state.BOQName == TrimWhiteSpace(state.QName)) {
    LogWarning("Input Queue " + state.QName + " has itself as BOQNAME. Backout processing ignored");
    state.BOQName.clear();
    state.BOThresh = 0;
  }
}

[[noreturn]] void TidyUp(const std::optional<std::string>& exitMsg) {
  RunState& state = State();
  bool failed = false;
  bool backedOut = false;

  LogInfo("Issue Backout for queue manager '" + state.QMName + "'");
  if (state.qmgr) {
    try {
      Backout(*state.qmgr);
      backedOut = true;
    } catch (const std::exception& e) {
      LogError("Backing out on queue manager '" + state.QMName + "' failed.\n" + e.what());
      failed = true;
    }
  }

  if (state.queue) {
    LogInfo("Closing queue '" + state.QName + "'");
    try {
      Close(*state.qmgr, *state.queue);
    } catch (const std::exception& e) {
      LogError("Closing queue '" + state.QName + "' failed.\n" + e.what());
      failed = true;
    }
    state.queue.reset();
  }

  if (state.qmgr) {
    if (backedOut) {
      LogInfo("Disconnect from queue manager '" + state.QMName + "'\n\n");
      try {
        Disconnect(*state.qmgr);
      } catch (const std::exception& e) {
        LogError("Disconnecting from queue manager '" + state.QMName + "' failed.\n" + e.what());
        failed = true;
      }
    } else {
      // MQDISC commits an open unit of work; a process that ends without it has its
      // work backed out by the queue manager instead.
      LogError("Not disconnecting from queue manager '" + state.QMName +
               "', so that the queue manager backs out the uncommitted work when the "
               "process ends");
    }
    state.qmgr.reset();
  }

  if (exitMsg) ExitWith(exitMsg);
  ExitWith(failed ? std::optional<std::string>("Tidy Up Failed") : std::nullopt);
}

}  // namespace vantrel
