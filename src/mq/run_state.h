// RunState: the process-wide state that set-up fills and the pump, the backout routing
// and delivery share. One instance for the process, never freed before exit.
#pragma once

#include <cmqc.h>

#include <optional>
#include <string>

#include "mq/message_buffer.h"

namespace vantrel {

struct RunState {
  std::string QMName;           // queue manager in effect; may be empty
  std::string QName;            // input queue in effect; may be empty
  std::optional<MQHCONN> qmgr;  // set by the connect
  std::optional<MQHOBJ> queue;  // the input queue; absent until the open succeeds
  std::string BOQName;          // backout queue, white space trimmed; empty for none
  MQLONG BOThresh = 0;          // backout threshold; 0 means no poison test
  MQMD md = {MQMD_DEFAULT};     // descriptor of every get; then of the current message
  MessageBuffer message;        // body of the current message, in the get buffer
};

// The process's one RunState.
RunState& State();

}  // namespace vantrel
