// The two ways of disposing of a message that must not be delivered: move it to the
// input queue's backout queue inside the open unit of work, or switch triggering off on
// the input queue and end the run.
#pragma once

#include <string>

namespace vantrel {

// Puts the current message (RunState's `message` and `md` as the get left them) to
// BOQName in one MQPUT1 under syncpoint, passing all context from the input queue.
// Returns when the message was moved; otherwise ends the process through OnFailure
// with `exitMsg`.
void PutToBOQueue(const std::string& exitMsg);

// Sets the input queue's trigger control to off, then ends the process through TidyUp
// with `exitMsg`, also when the queue manager refuses the switch.
[[noreturn]] void OnFailure(const std::string& exitMsg);

}  // namespace vantrel
